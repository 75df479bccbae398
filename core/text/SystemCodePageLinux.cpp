#include "text/CodePage.h"

namespace text {

// Linux programs run their text in UTF-8: Qt 6 sets its locale so.
const CodePage& SystemCodePage() { return Utf8(); }

}  // namespace text
