/*
 * Maps a class family plus a number or letter to the matching property of the extension, so that
 * callers can loop over settings that are stored one by one. Constant tables hold a getter and a
 * setter per property; NamesOf and SplitsOf pick the table, Name and Split pick the entry, and the
 * public functions call it. No values are kept here: reads and writes go straight to the
 * clsExtension passed in. An unknown number or letter raises an error before any property is
 * touched.
 */
#include "tools/slope_position/ClassNameSettings.h"

#include <span>

#include "common/ErrorHandling.h"
#include "shell/clsExtension.h"

namespace quarnel {
namespace {

constexpr const char* kClassNameSettingsSource = "Quarnel.ClassNameSettings";

// One remembered name: plain functions over the extension, not member
// pointers, which the sanitizer build misreads.
struct NameSetting {
  std::string (*get)(const clsExtension&);
  void (*set)(clsExtension&, const std::string&);
};

// Builds both accessors from one property name: Slope4Name2 gives calls to e.Slope4Name2() and
// e.SetSlope4Name2(v). The lambdas capture nothing, which is what lets them convert to the plain
// function pointers of NameSetting.
#define QUARNEL_NAME_SETTING(property)                                    \
  NameSetting {                                                           \
    [](const clsExtension& e) { return e.property(); },                   \
        [](clsExtension& e, const std::string& v) { e.Set##property(v); } \
  }

// Position carries the meaning in the name tables: class k is entry k - 1. Reordering a table
// would attach stored names to the wrong classes.
const NameSetting kSlope3Names[] = {QUARNEL_NAME_SETTING(Slope3Name1), QUARNEL_NAME_SETTING(Slope3Name2),
                                    QUARNEL_NAME_SETTING(Slope3Name3)};
const NameSetting kSlope4Names[] = {QUARNEL_NAME_SETTING(Slope4Name1), QUARNEL_NAME_SETTING(Slope4Name2),
                                    QUARNEL_NAME_SETTING(Slope4Name3), QUARNEL_NAME_SETTING(Slope4Name4)};
const NameSetting kSlope6Names[] = {QUARNEL_NAME_SETTING(Slope6Name1), QUARNEL_NAME_SETTING(Slope6Name2),
                                    QUARNEL_NAME_SETTING(Slope6Name3), QUARNEL_NAME_SETTING(Slope6Name4),
                                    QUARNEL_NAME_SETTING(Slope6Name5), QUARNEL_NAME_SETTING(Slope6Name6)};
const NameSetting kLandform10Names[] = {QUARNEL_NAME_SETTING(Landform10Name1), QUARNEL_NAME_SETTING(Landform10Name2),
                                        QUARNEL_NAME_SETTING(Landform10Name3), QUARNEL_NAME_SETTING(Landform10Name4),
                                        QUARNEL_NAME_SETTING(Landform10Name5), QUARNEL_NAME_SETTING(Landform10Name6),
                                        QUARNEL_NAME_SETTING(Landform10Name7), QUARNEL_NAME_SETTING(Landform10Name8),
                                        QUARNEL_NAME_SETTING(Landform10Name9), QUARNEL_NAME_SETTING(Landform10Name10)};

// One remembered threshold. Unlike a name it is found by its marker, so the order within a split
// table does not matter.
struct SplitSetting {
  char marker;
  double (*get)(const clsExtension&);
  void (*set)(clsExtension&, double);
};

// The letter is used twice, as text for the marker and as part of the property name. Slope6 with C
// gives the marker 'C' and the accessors Slope6SplitC and SetSlope6SplitC.
#define QUARNEL_SPLIT_SETTING(family, letter)                                      \
  SplitSetting {                                                                   \
    (#letter)[0], [](const clsExtension& e) { return e.family##Split##letter(); }, \
        [](clsExtension& e, double v) { e.Set##family##Split##letter(v); }         \
  }

const SplitSetting kSlope3Splits[] = {QUARNEL_SPLIT_SETTING(Slope3, A), QUARNEL_SPLIT_SETTING(Slope3, B)};
const SplitSetting kSlope4Splits[] = {QUARNEL_SPLIT_SETTING(Slope4, A), QUARNEL_SPLIT_SETTING(Slope4, B),
                                      QUARNEL_SPLIT_SETTING(Slope4, S)};
const SplitSetting kSlope6Splits[] = {QUARNEL_SPLIT_SETTING(Slope6, A), QUARNEL_SPLIT_SETTING(Slope6, B),
                                      QUARNEL_SPLIT_SETTING(Slope6, C), QUARNEL_SPLIT_SETTING(Slope6, D),
                                      QUARNEL_SPLIT_SETTING(Slope6, S)};

#undef QUARNEL_NAME_SETTING
#undef QUARNEL_SPLIT_SETTING

// The spans point at constant tables that live as long as the program, so callers may hold on to
// them.
std::span<const NameSetting> NamesOf(ClassFamily family) {
  switch (family) {
    case ClassFamily::Slope3:
      return kSlope3Names;
    case ClassFamily::Slope4:
      return kSlope4Names;
    case ClassFamily::Slope6:
      return kSlope6Names;
    case ClassFamily::Landform10:
      return kLandform10Names;
  }
  // Reached just for a value outside the enumeration. The empty span makes ClassCount return 0 and
  // Name raise its error.
  return {};
}

std::span<const SplitSetting> SplitsOf(ClassFamily family) {
  switch (family) {
    case ClassFamily::Slope3:
      return kSlope3Splits;
    case ClassFamily::Slope4:
      return kSlope4Splits;
    case ClassFamily::Slope6:
      return kSlope6Splits;
    case ClassFamily::Landform10:
      break;  // the landform tool keeps its thresholds to itself
  }
  // The landform family ends here too, so asking it for any letter raises the error in Split.
  return {};
}

const NameSetting& Name(ClassFamily family, int k) {
  const auto names = NamesOf(family);
  // The test for k < 1 has to stand beside the size test: 0 would pass the latter, and subtracting
  // 1 from it as size_t would wrap to a huge index. For Slope4, 4 gives entry 3 and 5 raises the
  // error.
  if (k < 1 || static_cast<size_t>(k) > names.size())
    RaiseError(host::err::SubscriptOutOfRange, "The tool remembers no class name " + std::to_string(k),
               kClassNameSettingsSource);
  return names[static_cast<size_t>(k) - 1];
}

const SplitSetting& Split(ClassFamily family, char marker) {
  for (const auto& split : SplitsOf(family))
    if (split.marker == marker) return split;
  // No return follows, so this call must not come back. Slope3 with 'S' ends here, since that
  // family has just A and B.
  RaiseError(host::err::SubscriptOutOfRange, std::string("The tool remembers no threshold ") + marker,
             kClassNameSettingsSource);
}

}  // namespace

// Taken from the table itself, so the count and the numbers Name accepts cannot drift apart.
int ClassCount(ClassFamily family) { return static_cast<int>(NamesOf(family).size()); }

std::string StoredClassName(const clsExtension& ext, ClassFamily family, int k) { return Name(family, k).get(ext); }

void StoreClassName(clsExtension& ext, ClassFamily family, int k, const std::string& name) {
  Name(family, k).set(ext, name);
}

double StoredSplit(const clsExtension& ext, ClassFamily family, char marker) { return Split(family, marker).get(ext); }

void StoreSplit(clsExtension& ext, ClassFamily family, char marker, double value) {
  Split(family, marker).set(ext, value);
}

}  // namespace quarnel
