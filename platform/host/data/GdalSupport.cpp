/*
 * Sets GDAL up, turns its messages into host errors, creates rasters and supplies path and case
 * helpers. A CplCapture installs itself as the error handler for its scope; what GDAL reports
 * there sets its flags and last message, which ThrowError adds to the host error. EnsureGdal has
 * to run before CreateGdalDataset, because it registers the drivers that are looked up by name.
 */
#include "platform/host/data/GdalSupport.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>
#include <gdal_pam.h>
#include <gdal_priv.h>
#include <limits.h>
#include <ogr_geometry.h>
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/os/Files.h"

namespace host {

void EnsureGdal() {
  static std::once_flag once;
  static bool geos = false;
  // Other threads wait here until the set-up is complete, so geos can be read afterwards without a
  // lock. An unset or empty environment variable gives the cache setting 512.
  std::call_once(once, [] {
    CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    const char* cache = std::getenv("QUARNEL_GDAL_CACHEMAX");
    CPLSetConfigOption("GDAL_CACHEMAX", cache && *cache ? cache : "512");
    GDALAllRegister();
    geos = OGRGeometryFactory::haveGEOS();
  });
  // Tested outside the once block, so that each call throws without GEOS, not just the first.
  if (!geos) throw Error(err::CannotOpen, "Application", "GDAL/OGR was built without GEOS; topology is unavailable");
}

CplCapture::CplCapture() {
  // A lambda without captures converts to the plain function pointer CPL takes; the object itself
  // travels as user data and must therefore stay at its address.
  CPLPushErrorHandlerEx([](CPLErr e, CPLErrorNum n, const char* m) { CplCapture::Handler(static_cast<int>(e), n, m); },
                        this);
}

// Pops whatever handler is on top of this thread's stack, so captures must end in reverse order of
// creation, on the thread that made them.
CplCapture::~CplCapture() { CPLPopErrorHandler(); }

void CplCapture::Handler(int eclass, int /*code*/, const char* msg) {
  auto* self = static_cast<CplCapture*>(CPLGetErrorHandlerUserData());
  if (!self || eclass == CE_Debug || eclass == CE_None) return;
  std::string text = msg ? msg : "";
  self->messages_.push_back(text);
  self->last_ = text;
  if (eclass >= CE_Failure) self->failure_ = true;
  if (eclass == CE_Warning) {
    // These warnings are recognised by their wording alone, in lower case; a message phrased
    // differently is kept in the list but sets no flag.
    std::string lower = ToLower(text);
    if (lower.find("truncat") != std::string::npos || lower.find("not written") != std::string::npos ||
        lower.find("not successfully written") != std::string::npos || lower.find("too large") != std::string::npos ||
        lower.find("overflow") != std::string::npos || lower.find("out of range") != std::string::npos)
      self->dataLoss_ = true;
    if (lower.find("unable to save auxiliary information") != std::string::npos) self->sidecarFailure_ = true;
  }
}

std::string CplCapture::Describe(const std::string& description) const {
  return last_.empty() ? description : description + ": " + last_;
}

void ForgetUnsavedSidecar(GDALDataset* dataset) {
  // Clears just the dirty bit, which is what makes a PAM dataset write its sidecar on closing.
  // Null and datasets of other kinds are left alone.
  if (auto* pam = dynamic_cast<GDALPamDataset*>(dataset)) pam->SetPamFlags(pam->GetPamFlags() & ~GPF_DIRTY);
}

void ThrowError(int32_t number, const std::string& className, const std::string& description,
                const CplCapture* capture) {
  throw Error(number, className, capture ? capture->Describe(description) : description);
}

GDALDataset* CreateGdalDataset(const NewGdalRaster& raster, const CplCapture& capture, const std::string& className,
                               const std::string& failure) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(raster.driver.c_str());
  if (!driver) ThrowError(err::WriteFailed, className, "GDAL has no " + raster.driver + " driver", &capture);
  std::vector<char*> options;
  for (const auto& o : raster.options) options.push_back(const_cast<char*>(o.c_str()));
  options.push_back(nullptr);
  GDALDataset* ds = driver->Create(raster.path.c_str(), raster.cols, raster.rows, raster.bands,
                                   static_cast<GDALDataType>(raster.gdalType), options.data());
  if (!ds) ThrowError(err::WriteFailed, className, failure, &capture);
  // The row step is negative because rows run downward: with yMax 100 and cellY 10, row 3 starts
  // at y = 70.
  double gt[6] = {raster.xMin, raster.cellX, 0, raster.yMax, 0, -raster.cellY};
  ds->SetGeoTransform(gt);
  if (raster.sr) ds->SetSpatialRef(raster.sr);
  // GDAL numbers bands from 1, the vector from 0. It may hold fewer values than there are bands,
  // but not more.
  for (size_t k = 0; k < raster.noData.size(); ++k)
    ds->GetRasterBand(static_cast<int>(k) + 1)->SetNoDataValue(raster.noData[k]);
  return ds;
}

std::string AbsolutePath(const std::string& path) {
  std::string p = path;
  std::replace(p.begin(), p.end(), '\\', '/');
  if (!p.empty() && p[0] != '/') {
    std::string cwd = os::CurrentFolder();
    while (!cwd.empty() && cwd.back() == '/') cwd.pop_back();
    p = cwd + "/" + p;
  }
  // Collapse "//", "/./" and "/../".
  std::vector<std::string> parts;
  size_t i = 0;
  // The text is cut at each '/'; empty parts and "." are dropped, and ".." removes the part before
  // it or, at the root, nothing. "/a/../b//c" becomes "/b/c".
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string out;
  for (const auto& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string CanonicalPath(const std::string& path) {
  std::string abs = AbsolutePath(path);
  char buffer[PATH_MAX];
  if (realpath(abs.c_str(), buffer)) return buffer;
  // A path not yet on disk: resolve its folder.
  std::string folder = FolderOf(abs);
  // With /link pointing to /data, a new /link/x.tif becomes /data/x.tif, the same key it will have
  // once the file exists.
  if (!folder.empty() && realpath(folder.c_str(), buffer)) return JoinPath(buffer, FileNameOf(abs));
  return abs;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string FolderOf(const std::string& path) {
  size_t pos = path.find_last_of("/\\");
  if (pos == std::string::npos) return "";
  if (pos == 0) return "/";
  return path.substr(0, pos);
}

std::string FileNameOf(const std::string& path) {
  size_t pos = path.find_last_of("/\\");
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string ExtensionOf(const std::string& name) {
  std::string last = FileNameOf(name);
  size_t dot = last.rfind('.');
  // A leading dot starts a name, not an extension: ".aux" gives "", while "a.tar.gz" gives "gz".
  if (dot == std::string::npos || dot == 0) return "";
  return last.substr(dot + 1);
}

std::string StemOf(const std::string& name) {
  std::string ext = ExtensionOf(name);
  // Any folder is kept, "/d/a.tif" giving "/d/a". A name ending in a dot has an empty extension
  // and comes back whole.
  return ext.empty() ? name : name.substr(0, name.size() - ext.size() - 1);
}

std::string ToLower(std::string text) {
  // tolower is undefined for negative values, which a plain char can hold, hence the cast.
  for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IEquals(const std::string& a, const std::string& b) { return a.size() == b.size() && ToLower(a) == ToLower(b); }

bool IEndsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() && IEquals(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace host
