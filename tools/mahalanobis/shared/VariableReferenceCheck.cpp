/*
 * Compares the spatial references of the chosen datasets and words the warnings about them;
 * nothing is projected here. CheckVariableReferences goes through the variables once, setting
 * three flags and building a listing with one entry each. The message functions then place their
 * sentence above that listing, so the check has to run first. They do not look at the flags:
 * choosing which message to show is left to the caller.
 */
#include "tools/mahalanobis/shared/VariableReferenceCheck.h"

#include <algorithm>

#include "common/FieldsAndBands.h"
#include "common/TextHelpers.h"
#include "platform/host/data/SpatialReference.h"

namespace quarnel {

namespace {

const std::string kRule(45, '-');

// A null reference and one of the unknown type count alike as not known.
bool Known(const std::shared_ptr<host::SpatialReference>& reference) {
  return reference && !host::TryQuery<host::UnknownCoordinateSystem>(reference);
}

// Changes only the letters a to z, whatever the locale; other bytes, such as those of accented
// letters in UTF-8, pass through unchanged.
std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
  return text;
}

// Every occurrence, case-sensitively.
std::string Substitute(std::string text, const std::string& placeholder, const std::string& value) {
  // The search goes on behind the inserted value, so a value that itself contains the placeholder
  // is not expanded again and the loop comes to an end.
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
  return text;
}

// The closing line break lets the listing that callers append start on a line of its own.
std::string Head(const std::string& sentence) {
  return std::string("WARNING:") + kCrLf + kRule + kCrLf + sentence + kCrLf + kRule + kCrLf;
}

}  // namespace

ReferenceCheck CheckVariableReferences(const std::vector<ReferencedDataset>& variables,
                                       const ReferencedDataset* source) {
  ReferenceCheck check;
  int32_t n = 0;
  std::shared_ptr<host::SpatialReference> first;
  for (const ReferencedDataset& variable : variables) {
    ++n;
    // The first variable is the yardstick for the others, even when its reference is null.
    if (n == 1) first = variable.reference;
    // Done for every variable, the first and those without a known reference included, unlike the
    // comparison between variables below.
    if (source && !CompareSpatialReferences(variable.reference, source->reference)) check.sourceDiffers = true;
    // A first raster variable named Slope gives "  1] Slope    (RASTER Dataset)".
    check.listing +=
        "  " + std::to_string(n) + "] " + variable.name + "    (" + Upper(variable.kind) + " Dataset)" + kCrLf;
    // The null test comes first, because the last branch calls Name() on the reference.
    if (!variable.reference) {
      check.listing +=
          n == 1 ? "       --> Spatial Reference =  <- NOTHING ->" : "       --> Spatial Reference = <- NOTHING ->";
      check.missing = true;
    } else if (!Known(variable.reference)) {
      check.listing += "       --> Spatial Reference =  <- TYPE UNKNOWN ->";
      check.missing = true;
    } else {
      check.listing += "       --> Spatial Reference = " + variable.reference->Name();
    }
    check.listing += std::string(kCrLf) + kCrLf;
    // A variable without a known reference is reported as missing only, not as different too. With
    // references A, none, A just `missing` is set; with A, A, B just `variablesDiffer`.
    if (n > 1 && Known(variable.reference) && !CompareSpatialReferences(variable.reference, first))
      check.variablesDiffer = true;
  }
  return check;
}

std::string MissingReferencesMessage(const ReferenceCheck& check) {
  return Head(
             "One or more of your selected datasets do not have a spatial projection set! This function requires "
             "that all datasets have a spatial projection.  Please set the projections of all datasets before "
             "running this function.") +
         check.listing;
}

namespace {

// What OK does after the box's OK, from "If you click 'OK', then".
std::string Consequence(ReferenceWording wording, const char* what) {
  // Either ending closes the sentence with a full stop and two spaces, so the 'Cancel' sentence
  // can follow directly. The marker zzzSubstitutezzz is left in the text for the callers to fill.
  const std::string surface = wording == ReferenceWording::Surface
                                  ? " as well as use this projection for the final Mahalanobis Surface grid.  "
                                  : ".  ";
  return std::string(" this tool will attempt to project ") + what +
         " into the projection of the first input dataset (zzzSubstitutezzz)" + surface +
         "Click the 'Cancel' button if you wish to manually reproject your data yourself before running this tool.";
}

}  // namespace

std::string MultipleReferencesMessage(const ReferenceCheck& check, const std::string& firstName,
                                      ReferenceWording wording) {
  // The name is put in after the whole sentence is joined, so the marker that comes from
  // Consequence is replaced as well.
  const std::string sentence =
      Substitute("The selected datasets do not lie in the same projection.  If you click 'OK', then" +
                     Consequence(wording, "all datasets"),
                 "zzzSubstitutezzz", firstName);
  return Head(sentence) + check.listing;
}

std::string SourceReferenceMessage(const ReferenceCheck& check, const ReferencedDataset& source,
                                   const std::string& firstName, ReferenceWording wording) {
  const char* others = wording == ReferenceWording::Surface ? "Mahalanobis" : "Variable";
  // Two passes for two markers: the inner one fills in the source's name, the outer one the name
  // of the first dataset.
  const std::string sentence = Substitute(
      Substitute("Your source dataset for the mean and covariance sample locations (zzzSourcezzz) lies in a different "
                 "projection than one or more of your " +
                     std::string(others) + " datasets.  If you click 'OK', then" +
                     Consequence(wording, "your source dataset"),
                 "zzzSourcezzz", source.name),
      "zzzSubstitutezzz", firstName);
  // The listing covers the variables only, so the source gets its own line above it; a source
  // without a reference is printed as NOTHING, since there is no name to ask for.
  const std::string sourceLine = "  --> Sample Source Spatial reference = " +
                                 (source.reference ? source.reference->Name() : std::string("<- NOTHING ->")) + kCrLf +
                                 kRule + kCrLf;
  return Head(sentence) + sourceLine + check.listing;
}

}  // namespace quarnel
