#!/usr/bin/env python3
"""The slowest test functions of a run: reads the JUnit reports that the test programs write
into the folder named by TARNWICK_TEST_TIMES (Qt Test) and GTEST_OUTPUT=xml:FOLDER/
(GoogleTest), and prints the slowest first, with each one's share of its time limit."""
import glob
import sys
import xml.etree.ElementTree as ElementTree

QT_FUNCTION_LIMIT = 60.0  # QTEST_FUNCTION_TIMEOUT, in seconds


def cases(folder):
    for path in glob.glob(f"{folder}/*.xml"):
        # Qt Test's reports are named PROGRAM[-SCALE]-PID.xml, GoogleTest's PROGRAM.xml.
        program = path.rsplit("/", 1)[-1].removesuffix(".xml")
        qt = program.rsplit("-", 1)[-1].isdigit()
        if qt:
            program = program.rsplit("-", 1)[0]
        try:
            root = ElementTree.parse(path).getroot()
        except ElementTree.ParseError:
            continue
        for case in root.iter("testcase"):
            seconds = float(case.get("time") or 0)
            name = f"{case.get('classname')}.{case.get('name')}"
            yield seconds, program, name, qt


def main():
    folder = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    # Qt Test limits each function (60 s unless its program sets more); CTest limits a
    # GoogleTest program as a whole.
    for seconds, program, name, qt in sorted(cases(folder), reverse=True)[:count]:
        limit = f"{seconds / QT_FUNCTION_LIMIT:6.1%} of 60 s" if qt else "(whole program limited)"
        print(f"{seconds:8.2f} s  {limit:24}  {program}: {name}")


if __name__ == "__main__":
    main()
