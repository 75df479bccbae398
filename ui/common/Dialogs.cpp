#include "ui/Dialogs.h"
#include "common/ClassRegistry.h"

namespace ui::registry {

void RegisterDialogs(Registry& registry) {
  registry.Register(TOpenDialog::kClassName, {}, [] { return std::make_unique<TOpenDialog>(); },
                    {
                        {"Filter", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.Filter = String(p, ctx);
                         })},
                        {"DefaultExt", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.DefaultExt = String(p, ctx);
                         })},
                        {"FileName", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.FileName = String(p, ctx);
                         })},
                        {"Options", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           static const Names<TOpenOption> kOptions{
                               {"ofHideReadOnly", TOpenOption::ofHideReadOnly},
                               {"ofEnableSizing", TOpenOption::ofEnableSizing},
                               {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt},
                               {"ofFileMustExist", TOpenOption::ofFileMustExist}};
                           d.Options = SetOf(p, ctx, kOptions);
                         })},
                    });
  registry.Register(TSaveDialog::kClassName, TOpenDialog::kClassName,
                    [] { return std::make_unique<TSaveDialog>(); }, {});
}

}  // namespace ui::registry
