#pragma once
// The spatial-reference checks of the variables step's Next: which boxes it
// shows (a variable without a known reference; variables in different
// references; a sample source in another reference than a variable) and
// their texts. Lines end with CR LF.

#include <memory>
#include <string>
#include <vector>

namespace host {
class SpatialReference;
}

namespace quarnel {

// A dataset as the check sees it.
struct ReferencedDataset {
  std::string name;                                   // a variable's display name, or the sample source's name
  std::string kind;                                   // a variable's "Raster" or "Polygon"
  std::shared_ptr<host::SpatialReference> reference;  // null when it has none
};

struct ReferenceCheck {
  bool missing = false;          // some variable has no, or an unknown, reference
  bool variablesDiffer = false;  // a later variable lies in another reference than the first
  bool sourceDiffers = false;    // some variable lies in another reference than the source
  std::string listing;           // one entry per variable
};

// `source` is null when no source is compared (the points wizard, or no
// point or category source).
ReferenceCheck CheckVariableReferences(const std::vector<ReferencedDataset>& variables,
                                       const ReferencedDataset* source);

// How the two problem boxes word what OK will do: the variables step of the
// statistics wizard projects the datasets; the Mahalanobis raster's also
// makes its surface in the first dataset's projection.
enum class ReferenceWording { Variables, Surface };

// The messages of the three boxes, the listing included.
std::string MissingReferencesMessage(const ReferenceCheck& check);
std::string MultipleReferencesMessage(const ReferenceCheck& check, const std::string& firstName,
                                      ReferenceWording wording = ReferenceWording::Variables);
std::string SourceReferenceMessage(const ReferenceCheck& check, const ReferencedDataset& source,
                                   const std::string& firstName,
                                   ReferenceWording wording = ReferenceWording::Variables);

}  // namespace quarnel
