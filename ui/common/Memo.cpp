/*
 * Covers the memo's rules that need no toolkit: how much text it accepts, when it raises its
 * events and which dropped file it takes. The question asked during a drag and the drop itself go
 * through one check, DroppedPath, so they follow the same conditions. Handlers run through the
 * application's HandleEvent, and the table at the end binds them from a stored description.
 */
#include <algorithm>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "common/ClassRegistry.h"
#include "common/DroppedFiles.h"
#include "ui/Application.h"
#include "ui/StdControls.h"

// A larger request is cut to kMaxCapacity without notice. Text already held is not checked against
// the new limit.
void TMemo::SetCapacity(std::size_t capacity) { capacity_ = std::min(capacity, kMaxCapacity); }

// A copy that there is no memory for is refused as a text above the capacity is.
bool TMemo::SetText(std::string_view text) {
  // Tested before copying, so an oversized text costs no memory. With a capacity of 10, a text of
  // 10 bytes passes and one of 11 is refused.
  if (text.size() > capacity_) return false;
  std::string copy;
  try {
    copy.assign(text);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  // The move selects the overload for an owned string and avoids a second copy, which would be
  // made outside the try block.
  return SetText(std::move(copy));
}

void TMemo::Change() {
  if (!Loading() && OnChange) Application->HandleEvent(OnChange, this);
}

namespace {

// The file a drop names, when the memo may take it.
std::optional<std::string> DroppedPath(const TMemo& memo, std::string_view uriList) {
  // Without a handler nobody would open the file, and a memo that is read-only or holds text must
  // not have its content replaced by a drop.
  if (!memo.OnDropFiles || memo.ReadOnly() || !memo.IsEmpty()) return std::nullopt;
  std::optional<std::string> path = ui::OneLocalFile(uriList);
  std::error_code error;
  // The error_code form does not throw on a file system error but answers false, so a path that
  // cannot be examined is still returned.
  if (path && std::filesystem::is_directory(*path, error)) return std::nullopt;
  return path;
}

}  // namespace

bool TMemo::TakesDroppedFiles(std::string_view uriList) const {
  return DroppedPath(*this, uriList).has_value();
}

void TMemo::DropFiles(std::string_view uriList) {
  std::optional<std::string> path = DroppedPath(*this, uriList);
  // The conditions are checked again here, since the memo may have changed after TakesDroppedFiles
  // answered.
  if (!path || Loading()) return;
  // Stored before the event is raised, because the handler receives only the sender and no path.
  droppedFile_ = std::move(*path);
  Application->HandleEvent(OnDropFiles, this);
}

namespace ui::registry {

void RegisterMemo(Registry& registry) {
  registry.Register(
      TMemo::kClassName, TWinControl::kClassName, [] { return std::make_unique<TMemo>(); },
      {
          {"WordWrap",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWordWrap(Bool(p, ctx)); })},
          {"ScrollBars", For<TMemo>([](TMemo& m, auto& p, auto& ctx) {
             static const Names<TScrollStyle> kStyles{{"ssNone", TScrollStyle::ssNone},
                                                      {"ssHorizontal", TScrollStyle::ssHorizontal},
                                                      {"ssVertical", TScrollStyle::ssVertical},
                                                      {"ssBoth", TScrollStyle::ssBoth}};
             m.SetScrollBars(Ident(p, ctx, kStyles));
           })},
          {"WantReturns",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantReturns(Bool(p, ctx)); })},
          {"WantTabs",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetWantTabs(Bool(p, ctx)); })},
          {"ReadOnly",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.SetReadOnly(Bool(p, ctx)); })},
          {"OnChange",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.OnChange = Handler(p, ctx); })},
          {"OnDropFiles",
           For<TMemo>([](TMemo& m, auto& p, auto& ctx) { m.OnDropFiles = Handler(p, ctx); })},
      });
}

}  // namespace ui::registry
