#include "platform/host/app/Protocol.h"

// The interfaces' destructors live here so that their type information has
// one home, shared by the host and the library it loads.
namespace host {

IExtension::~IExtension() = default;
IPersistVariant::~IPersistVariant() = default;
IToolBarDef::~IToolBarDef() = default;
IMenuDef::~IMenuDef() = default;
IRootLevelMenu::~IRootLevelMenu() = default;
ICommand::~ICommand() = default;

}  // namespace host
