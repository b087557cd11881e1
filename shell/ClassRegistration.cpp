/*
 * Collects class factories by name while the library loads, then hands them to the host's registry
 * on request. Static registrars fill one shared map; RegisterLibraryClasses checks the whole map
 * against the fixed table and walks the table, not the map, to register. The map is sorted by
 * name, so the table alone decides the order the host sees. The checks wait until then because an
 * error raised during static initialization could not be caught by the host's code.
 */
#include "shell/ClassRegistration.h"

#include <map>

#include "common/ErrorHandling.h"
#include "shell/MenuDefinitions.h"
#include "shell/clsExtension.h"

namespace quarnel {

namespace {

using host::ClassKind;

// The rows stand in registration order, so moving one changes the order in which the host receives
// the classes. A name here must equal the registrar's text exactly, including case; a row without
// a contribution is passed over.
constexpr LibraryClass kLibraryClasses[] = {
    {"clsExtension", "{3B0389E3-20A8-4125-B4D0-7BB544A0CC5F}", ClassKind::Extension},
    {"clsToolbar", "{461228BB-CCE5-45B3-8FA0-4A6F67392985}", ClassKind::ToolBarDef},
    {"clsMenu", "{5DFF854F-D793-4C74-B9D3-50B0C5BCFF80}", ClassKind::MenuDef},
    {"clsTPISubMenu", "{BD229674-5595-4FE1-95AB-77BA48A51BA3}", ClassKind::MenuDef},
    {"clsMahalSubMenu", "{5C4D44F8-C097-417E-A216-D94E050D90C9}", ClassKind::MenuDef},
    {"cmdAbout", "{F030E8CB-01C8-4842-AD97-2792AE6AD7EE}", ClassKind::Command},
    {"cmdTPI", "{9AE89C37-2DB5-4E24-A2FB-E354DA7782A8}", ClassKind::Command},
    {"cmdSlope3", "{BEB9C944-0DDB-4BEB-BEA6-4225D3AB81B7}", ClassKind::Command},
    {"cmdExportForR", "{D2B7893D-041B-439D-993A-9CE55FA55018}", ClassKind::Command},
    {"cmdImportFromR", "{4ED911E9-2688-4AB9-BE4F-2FB4B1D9FF68}", ClassKind::Command},
    {"cmdTermini", "{A5D14FBB-2B03-409B-B02E-10FE34DCFD28}", ClassKind::Command},
    {"cmdCovFromDatasets", "{ACA4D308-749F-4DC3-82BF-D0DC8AB5EFE7}", ClassKind::Command},
    {"cmdMahalanobis", "{B901C842-FF2F-4FEB-9771-27CB227F0103}", ClassKind::Command},
    {"cmdMahalAtPoints", "{5D798A55-4A87-44C7-A414-F4C896003DA5}", ClassKind::Command},
    {"cmdRasteX2Transform", "{928D3269-182D-4E9B-949A-2A27549368AE}", ClassKind::Command},
    {"cmdSlope4", "{766C2C3C-44C3-4A47-9314-DE554036BB69}", ClassKind::Command},
    {"cmdSlope6", "{4CCAEB7E-21BB-4593-B240-C223B2F4BBC9}", ClassKind::Command},
    {"cmdLandform10", "{EE9CC1D4-3986-4E2E-9994-F63EB7818EFD}", ClassKind::Command},
    {"cmdDensity", "{02694C37-DCBD-4628-B716-E4A0096C47E0}", ClassKind::Command},
    {"cmdShannon", "{A83D9F89-385F-466E-A5BC-7AD8ADE17E27}", ClassKind::Command},
    {"cmdInvert", "{A2600FA9-F2DB-4879-9098-EAEDFA108E87}", ClassKind::Command},
};

// A repeated name overwrites the earlier factory, so the count is the only trace of the
// repetition: two registrars for one name leave the later factory and a count of 2, which
// RegisterLibraryClasses refuses.
struct Contribution {
  ClassFactory factory;
  int count = 0;
};

// Filled by static registrars while the library loads; a function-local
// static so it exists before the first registrar runs.
std::map<std::string, Contribution>& Contributions() {
  static std::map<std::string, Contribution> contributions;
  return contributions;
}

// T needs a default constructor. Each call of the factory makes a new object, which is returned as
// a shared pointer to os::Object.
template <class T>
ClassFactory FactoryOf() {
  return [] { return std::make_shared<T>(); };
}

// The shell's own classes.
const ClassRegistrar kExtension("clsExtension", FactoryOf<clsExtension>());
const ClassRegistrar kToolbar("clsToolbar", FactoryOf<clsToolbar>());
const ClassRegistrar kMenu("clsMenu", FactoryOf<clsMenu>());
const ClassRegistrar kTPISubMenu("clsTPISubMenu", FactoryOf<clsTPISubMenu>());
const ClassRegistrar kMahalSubMenu("clsMahalSubMenu", FactoryOf<clsMahalSubMenu>());

}  // namespace

// The span views the constant table itself, so it stays valid as long as the library is loaded.
std::span<const LibraryClass> LibraryClasses() { return kLibraryClasses; }

// Runs during static initialization, in an order that is not fixed between source files, so it
// only records the contribution and relies on no other registrar having run.
ClassRegistrar::ClassRegistrar(std::string className, ClassFactory factory) {
  // Checked when the classes are registered: nothing may throw while the
  // library loads.
  Contribution& contribution = Contributions()[std::move(className)];
  contribution.factory = std::move(factory);
  ++contribution.count;
}

// For example, "cmdTPI" becomes "Quarnel.cmdTPI".
std::string ProgIDOf(const std::string& className) { return "Quarnel." + className; }

// Each contribution is checked before the first class is registered, so a bad one stops the call
// while the registry is still as the caller gave it.
void RegisterLibraryClasses(host::ClassRegistry& registry) {
  for (const auto& [name, contribution] : Contributions()) {
    bool known = false;
    // Compares the characters, not the pointers, since name is a std::string.
    for (const LibraryClass& entry : kLibraryClasses) known = known || name == entry.className;
    if (!known) RaiseError(os::err::InvalidArgument, "'" + name + "' is not a class of the library");
    if (contribution.count > 1)
      RaiseError(os::err::InvalidArgument, "Class '" + name + "' is contributed more than once");
    // A registrar given an empty std::function gets this far; without the check the failure would
    // come only when the host first created the class.
    if (!contribution.factory)
      RaiseError(os::err::InvalidArgument, "Class '" + name + "' is contributed without a factory");
  }
  SetErrorDialogRegistry(&registry);
  // The factories below outlive this call, so they capture a pointer: capturing the registry by
  // value would copy it. The registry must therefore stay at the same address while its factories
  // can be called.
  const host::ClassRegistry* registering = &registry;
  for (const LibraryClass& entry : kLibraryClasses) {
    auto found = Contributions().find(entry.className);
    if (found == Contributions().end()) continue;
    // The host may register its own classes after the library's; by the
    // time it creates one of ours (from this registry, so it is alive) its
    // error-report dialog class is there.
    registry.Register(host::ClassInfo{ProgIDOf(entry.className), entry.classID, entry.kind,
                                      [registering, factory = found->second.factory] {
                                        // Runs at each creation and ahead of the factory, because
                                        // a constructor can already report an error, as
                                        // CommandBase's does when its bitmap fails to load.
                                        AdoptErrorDialogClass(*registering);
                                        return factory();
                                      }});
  }
}

}  // namespace quarnel

// C linkage gives the entry point an unmangled name that can be looked up in the loaded library.
extern "C" void QuarnelRegisterClasses(host::ClassRegistry& registry) { quarnel::RegisterLibraryClasses(registry); }
