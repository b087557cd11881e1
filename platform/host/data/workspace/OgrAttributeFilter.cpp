#include "platform/host/data/workspace/OgrAttributeFilter.h"

#include <ogr_feature.h>
#include <ogr_swq.h>
#include <ogrsf_frmts.h>

#include <vector>

#include "platform/host/data/GdalSupport.h"

namespace host {

namespace {

// The "%" runs of a LIKE pattern that more of the pattern follows.
int InnerWildcards(const char* pattern) {
  int runs = 0;
  for (const char* c = pattern; *c; ++c) {
    if (*c != '%') continue;
    while (c[1] == '%') ++c;
    if (c[1]) ++runs;
  }
  return runs;
}

// Why the compiled expression cannot be evaluated in bounded time; empty
// when it can. (The tree is walked with a stack of its own: a parsed
// expression may nest thousands of levels.)
std::string Unbounded(const swq_expr_node* root) {
  std::vector<const swq_expr_node*> pending = {root};
  while (!pending.empty()) {
    const swq_expr_node* node = pending.back();
    pending.pop_back();
    if (!node || node->eNodeType != SNT_OPERATION) continue;
    if ((node->nOperation == SWQ_LIKE || node->nOperation == SWQ_ILIKE) && node->nSubExprCount >= 2) {
      const swq_expr_node* pattern = node->papoSubExpr[1];
      if (pattern->eNodeType != SNT_CONSTANT || pattern->field_type != SWQ_STRING)
        return "a LIKE pattern must be a text in quotes";
      if (!pattern->is_null && pattern->string_value && InnerWildcards(pattern->string_value) > kMaxInnerLikeWildcards)
        return "a LIKE pattern may hold at most " + std::to_string(kMaxInnerLikeWildcards) +
               " '%' wildcards before its end";
    }
    for (int i = 0; i < node->nSubExprCount; ++i) pending.push_back(node->papoSubExpr[i]);
  }
  return "";
}

}  // namespace

OgrAttributeFilter::OgrAttributeFilter(OGRLayer& layer, const std::string& where, const std::string& shown)
    : query_(std::make_unique<OGRFeatureQuery>()) {
  CplCapture capture;
  const std::string refused = "Invalid where clause '" + shown + "'";
  if (query_->Compile(&layer, where.c_str()) != OGRERR_NONE)
    ThrowError(err::InvalidArgument, "Table", refused, &capture);
  if (const std::string why = Unbounded(static_cast<const swq_expr_node*>(query_->GetSWQExpr())); !why.empty())
    throw Error(err::InvalidArgument, "Table", refused + ": " + why);
}

OgrAttributeFilter::~OgrAttributeFilter() = default;

bool OgrAttributeFilter::Takes(OGRFeature& feature) { return query_->Evaluate(&feature) != 0; }

}  // namespace host
