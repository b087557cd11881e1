#pragma once
// The import wizard's steps under the test driver: a map document written
// from layer descriptions (rasters, shapefiles, groups), small categorical
// rasters with attribute tables, R result files, and one helper that shows
// a step dialog the way the wizard does (ArcApplication, then modal).

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "platform/forms/Buttons.h"
#include "platform/forms/TextControls.h"
#include "tests/fixtures/Fixtures.h"
#include "tests/tools/support/TerrainDialogSession.h"

namespace quarnel {

// One column of a raster attribute table: integers, reals or texts, one per row.
struct RatColumn {
  std::string name;
  std::variant<std::vector<int>, std::vector<double>, std::vector<std::string>> values;
};

class ImportWizardSession : public TerrainDialogSession {
 protected:
  // A layer of the document, as its JSON text.
  static std::string RasterLayer(const std::string& name, const std::string& folder, const std::string& file) {
    return "{\"kind\":\"raster\",\"name\":\"" + name + "\",\"visible\":true,\"dataSource\":{\"workspace\":\"" + folder +
           "\",\"workspaceKind\":\"RasterFolder\",\"dataset\":\"" + file + "\",\"band\":null},\"renderer\":null}";
  }
  static std::string FeatureLayer(const std::string& name, const std::string& folder, const std::string& shapefile) {
    return "{\"kind\":\"feature\",\"name\":\"" + name + "\",\"visible\":true,\"dataSource\":{\"workspace\":\"" +
           folder + "\",\"workspaceKind\":\"Shapefile\",\"dataset\":\"" + shapefile +
           "\",\"band\":null},\"selection\":[],\"renderer\":null}";
  }
  static std::string GroupLayer(const std::string& name, const std::vector<std::string>& layers) {
    std::string text = "{\"kind\":\"group\",\"name\":\"" + name + "\",\"visible\":true,\"layers\":[";
    for (size_t i = 0; i < layers.size(); ++i) text += (i ? "," : "") + layers[i];
    return text + "]}";
  }
  // Writes map.json with the layers (top first) and starts the host on it.
  void OpenLayers(const std::vector<std::string>& layers) {
    std::ofstream(dir_ / "map.json") << "{\"format\":\"quarnel-map-document\",\"version\":1,\"maps\":[{\"name\":"
                                        "\"Layers\",\"focus\":true,\"layers\":["
                                     <<
        [&] {
          std::string all;
          for (size_t i = 0; i < layers.size(); ++i) all += (i ? "," : "") + layers[i];
          return all;
        }() << "],\"standaloneTables\":[]}]}";
    StartHost(dir_ / "map.json");
  }

  // An integer GeoTIFF of the cells (one band per entry of bands) whose
  // bands listed in withTable get an attribute table of the columns.
  void WriteCategoryRaster(const std::string& file, int width, int height, const std::vector<std::vector<int>>& bands,
                           const std::vector<int>& withTable, const std::vector<RatColumn>& columns) {
    fixtures::RasterSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bands = static_cast<int>(bands.size());
    spec.geotransform = {500000, 10, 0, 4000000, 0, -10};
    std::vector<int32_t> cells;
    for (const auto& band : bands) cells.insert(cells.end(), band.begin(), band.end());
    fixtures::WriteIntTiff(dir_ / file, spec, cells);
    GDALAllRegister();
    std::unique_ptr<GDALDataset> ds(GDALDataset::Open((dir_ / file).c_str(), GDAL_OF_RASTER | GDAL_OF_UPDATE));
    ASSERT_TRUE(ds);
    for (int b : withTable) {
      GDALDefaultRasterAttributeTable rat;
      for (const auto& column : columns) {
        if (std::holds_alternative<std::vector<int>>(column.values))
          rat.CreateColumn(column.name.c_str(), GFT_Integer, column.name == "Value" ? GFU_MinMax : GFU_Generic);
        else if (std::holds_alternative<std::vector<double>>(column.values))
          rat.CreateColumn(column.name.c_str(), GFT_Real, GFU_Generic);
        else
          rat.CreateColumn(column.name.c_str(), GFT_String, GFU_Generic);
      }
      for (size_t c = 0; c < columns.size(); ++c) {
        const int col = static_cast<int>(c);
        if (const auto* ints = std::get_if<std::vector<int>>(&columns[c].values))
          for (size_t r = 0; r < ints->size(); ++r) rat.SetValue(static_cast<int>(r), col, (*ints)[r]);
        else if (const auto* reals = std::get_if<std::vector<double>>(&columns[c].values))
          for (size_t r = 0; r < reals->size(); ++r) rat.SetValue(static_cast<int>(r), col, (*reals)[r]);
        else
          for (size_t r = 0; r < std::get<std::vector<std::string>>(columns[c].values).size(); ++r)
            rat.SetValue(static_cast<int>(r), col, std::get<std::vector<std::string>>(columns[c].values)[r].c_str());
      }
      ASSERT_EQ(ds->GetRasterBand(b)->SetDefaultRAT(&rat), CE_None);
    }
  }

  void WriteText(const std::string& file, const std::string& bytes) {
    std::ofstream out(dir_ / file, std::ios::binary);
    out << bytes;
  }
  // Four matching R files of the variables names (K centroids, P points).
  void WriteRFiles(const std::string& prefix, const std::vector<std::string>& names) {
    std::string header, row;
    for (size_t j = 0; j < names.size(); ++j) {
      header += (j ? "," : "") + std::string("\"") + names[j] + "\"";
      row += (j ? "," : "") + std::to_string(j + 1);
    }
    WriteText(prefix + "Centroids.csv", header + "\n" + row + "\n" + row + "\n");
    WriteText(prefix + "BinWidths.csv", header + "\n" + row + "\n");
    WriteText(prefix + "Params.csv", "\"\"," + header + "\n\"mean\"," + row + "\n\"sd\"," + row + "\n");
    WriteText(prefix + "EvalPoints.csv", header + "\n" + row + "\n" + row + "\n" + row + "\n");
  }
  forms::FileDialogAnswer File(const std::string& name) const { return {true, dir_ / name}; }

  // Shows a step dialog the way the wizard does; act plays the user.
  template <class Dialog>
  void ShowStep(Dialog& dialog, const std::function<void(Dialog&, forms::Actions&)>& act) {
    dialog.ArcApplication(context_);
    driver_->OnModal(dialog.Name(), [&](forms::Form& f, forms::Actions& a) { act(static_cast<Dialog&>(f), a); });
    dialog.Show(forms::vbModal);
  }
  // Answers the frmMsgBox shown next by pressing the named button; keeps its message.
  void AnswerMsgBox(const char* button, std::string* message = nullptr, std::string* caption = nullptr) {
    driver_->OnModal("frmMsgBox", [=](forms::Form& f, forms::Actions& a) {
      if (message) *message = static_cast<forms::TextBox*>(f.Control("txtMessage"))->Text();
      if (caption) *caption = f.Caption();
      a.Press(*static_cast<forms::CommandButton*>(f.Control(button)));
    });
  }
};

}  // namespace quarnel
