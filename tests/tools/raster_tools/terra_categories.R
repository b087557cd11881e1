# Category rasters as terra writes them, for the tools' layer lists:
#   hab_id.tif     levels(x) <- data.frame(ID, habitat, code): an attribute
#                  table whose value column is "ID" (integer, usage generic)
#   hab_names.tif  levels of one label column: GDAL category names
# Both 12 x 10 cells of 30 m in UTM 12N, the values 1 to 4 in a pattern and
# two NoData cells.
# usage: Rscript terra_categories.R FOLDER
suppressMessages(library(terra))
folder <- commandArgs(trailingOnly = TRUE)[1]
values <- ((0:119) %% 4 + (0:119) %/% 12) %% 4 + 1
values[c(17, 64)] <- NA
make <- function() {
  r <- rast(nrows = 10, ncols = 12, xmin = 500000, xmax = 500360, ymin = 4000000, ymax = 4000300,
            crs = "EPSG:32612")
  values(r) <- values
  r
}
id <- make()
levels(id) <- data.frame(ID = 1:4, habitat = c("fen", "heath", "scrub", "wood"), code = c(10L, 20L, 30L, 40L))
writeRaster(id, file.path(folder, "hab_id.tif"), datatype = "INT2S", overwrite = TRUE)
named <- make()
levels(named) <- data.frame(ID = 1:4, habitat = c("fen", "heath", "scrub", "wood"))
writeRaster(named, file.path(folder, "hab_names.tif"), datatype = "INT2S", overwrite = TRUE)
