// The menu form: the toolbars and menus the library defines, each command
// with the identifier that `run` and `controls` take.
#include <cstdio>

#include "app/HostCommands.h"
#include "app/HostSupport.h"
#include "platform/host/app/Application.h"
#include "platform/host/app/MenuNodes.h"

namespace app {

namespace {

// Prints a node and then its children two spaces deeper per level: a command at depth 2 starts
// after four spaces. A menu for which HoldsCommand is false is left out with its whole subtree, so
// no empty heading appears. The rule of a group goes above its first entry, at the same indent.
void PrintMenu(const host::MenuNode& node, int depth) {
  if (node.kind == host::MenuNode::Kind::Menu && !host::HoldsCommand(node)) return;
  std::string indent(static_cast<size_t>(depth) * 2, ' ');
  if (node.groupStart) std::printf("%s----\n", indent.c_str());
  std::string line = indent + host::StripAccessKeys(node.caption);
  if (node.kind == host::MenuNode::Kind::Command) line += "  [" + node.progID + "]";
  std::printf("%s\n", line.c_str());
  for (const auto& child : node.children) PrintMenu(child, depth + 1);
}

// Walks depth first and keeps the first caption met for a progID; a command placed on two toolbars
// gives one entry.
void CollectCommands(const host::MenuNode& node, std::vector<MenuCommand>& out) {
  if (node.kind == host::MenuNode::Kind::Command) {
    for (const auto& known : out)
      if (known.progID == node.progID) return;
    out.push_back({node.progID, host::StripAccessKeys(node.caption)});
  }
  for (const auto& child : node.children) CollectCommands(child, out);
}

}  // namespace

std::vector<MenuCommand> MenuCommands(const std::vector<host::MenuNode>& toolbars) {
  std::vector<MenuCommand> out;
  for (const auto& toolbar : toolbars) CollectCommands(toolbar, out);
  return out;
}

int RunMenu(const Arguments& args) {
  LoadedExtension extension;
  if (!Succeeds([&] { extension = LoadExtension(args.library); })) return kExitUsage;
  auto application = std::make_shared<host::Application>();
  if (!Succeeds([&] { application->Start(extension.registry, args.document); })) return kExitUsage;
  for (const auto& toolbar : application->Toolbars()) PrintMenu(toolbar, 0);
  // Empties the buffer first, so that anything Shutdown writes to standard error comes after the
  // menu.
  std::fflush(stdout);
  application->Shutdown();
  // Read after Shutdown, so an error shown while closing counts too.
  return application->ErrorDialog()->Shown().empty() ? kExitOk : kExitReported;
}

}  // namespace app
