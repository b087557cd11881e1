# Fuzzy c-means clusters of one table of "Export for 'R' Analysis...", written
# as the four files "Land Facet Clusters from 'R'..." loads in its step 2.
#
#   Rscript scripts/r/cluster_for_import.R TABLE.csv K M OUTDIR
#
# TABLE.csv  one comma-delimited table of the export (FuzzyData_Class<v>.csv):
#            a header of variable names, one row per cell of the category
# K          the number of clusters (land facets), 2 or more
# M          the fuzziness exponent of e1071::cmeans, above 1; give the same
#            number as the "Fuzziness Parameter" of the wizard's step 4
# OUTDIR     the folder that receives Centroids.csv, Params.csv,
#            BinWidths.csv, EvalPoints.csv and Fuzziness.txt
#
# What each file holds (docs/r-workflow.md tells why):
#   Params.csv      the mean and standard deviation of every variable, in the
#                   table's units, as rows "mean" and "sd" under a header
#                   whose first field is the row-name column
#   Centroids.csv   the K cluster centres in standardised units ((x - mean) /
#                   sd), one row each, no row names
#   BinWidths.csv   one row: the width of the histogram bins of each
#                   variable, in the table's units
#   EvalPoints.csv  one row per histogram bin that holds at least
#                   MIN_CELLS_PER_BIN cells: the mean of its cells, in the
#                   table's units. The classification keeps a cell whose
#                   every value lies within one bin width of the values of
#                   some evaluation point, so a cell in a bin too sparse to be
#                   kept, away from every kept bin, is an outlier.
#   Fuzziness.txt   M on one line, for the Load button of step 4
# Every file has CR LF line ends and is written with a dot as the decimal
# separator. The clustering starts from a fixed seed, so a run repeats.

# Each variable's bins: this many between its 0.5 and 99.5 percentiles (the
# tails make further bins of the same width).
BINS_PER_VARIABLE <- 10
# A bin with fewer cells than this is no evaluation point.
MIN_CELLS_PER_BIN <- 3
SEED <- 1

fail <- function(...) {
  message("cluster_for_import.R: ", ...)
  quit(status = 1)
}

args <- commandArgs(trailingOnly = TRUE)
if (length(args) != 4) fail("usage: Rscript cluster_for_import.R TABLE.csv K M OUTDIR")
table_path <- args[1]
k <- suppressWarnings(as.integer(args[2]))
m <- suppressWarnings(as.numeric(args[3]))
out <- args[4]
if (is.na(k) || k < 2 || as.character(k) != args[2]) fail("K must be a whole number of 2 or more, not '", args[2], "'")
if (is.na(m) || m <= 1) fail("M must be a number above 1, not '", args[3], "'")
if (!file.exists(table_path)) fail("no table '", table_path, "'")
if (!requireNamespace("e1071", quietly = TRUE))
  fail("the R package e1071 is not installed (Debian: apt-get install r-cran-e1071)")

# The export writes a header and numbers; check.names = FALSE keeps its
# column names, which the wizard matches with the map's layers.
x <- as.matrix(read.csv(table_path, check.names = FALSE))
if (!is.numeric(x)) fail("the table holds a column that is not numbers")
x <- x[stats::complete.cases(x), , drop = FALSE]
vars <- colnames(x)
if (nrow(x) <= k) fail("the table has ", nrow(x), " complete rows, too few for ", k, " clusters")

means <- colMeans(x)
sds <- apply(x, 2, stats::sd)
if (any(!(sds > 0))) fail("the variable(s) ", paste(vars[!(sds > 0)], collapse = ", "),
                          " hold one value in every row; leave them out of the export")
z <- scale(x, center = means, scale = sds)

set.seed(SEED)
cl <- e1071::cmeans(z, centers = k, m = m, iter.max = 200, dist = "euclidean", method = "cmeans")
centers <- cl$centers
colnames(centers) <- vars

# The membership the import computes for a cell from these files: squared
# distances d to the centres, d^(-1 / (M - 1)) over their sum. It must be
# what cmeans found, or the facets would not be the clusters.
d2 <- sapply(seq_len(k), function(c) rowSums(sweep(z, 2, centers[c, ])^2))
u <- d2^(-1 / (m - 1))
u <- u / rowSums(u)
gap <- max(abs(u - cl$membership))
if (!(gap < 1e-6)) fail("the memberships differ from cmeans's by ", format(gap))

# Histogram bins in the table's units: width w, bins counted from each
# variable's least value.
low <- apply(x, 2, stats::quantile, probs = 0.005, names = FALSE)
high <- apply(x, 2, stats::quantile, probs = 0.995, names = FALSE)
w <- (high - low) / BINS_PER_VARIABLE
w_all <- (apply(x, 2, max) - apply(x, 2, min)) / BINS_PER_VARIABLE
w[!(w > 0)] <- w_all[!(w > 0)]
origin <- apply(x, 2, min)
bin <- floor(sweep(sweep(x, 2, origin), 2, w, "/"))
key <- do.call(paste, c(as.data.frame(bin), sep = "_"))
counts <- table(key)
kept <- names(counts)[counts >= MIN_CELLS_PER_BIN]
if (length(kept) == 0) fail("no bin holds ", MIN_CELLS_PER_BIN, " cells; the table is too small")
inside <- key %in% kept
eval_points <- stats::aggregate(x[inside, , drop = FALSE], by = list(key = key[inside]), FUN = mean)
eval_points <- as.matrix(eval_points[, -1, drop = FALSE])
colnames(eval_points) <- vars

dir.create(out, showWarnings = FALSE, recursive = TRUE)
path <- function(name) file.path(out, name)
write_table <- function(value, name, row_names = FALSE) {
  utils::write.csv(value, path(name), row.names = row_names, eol = "\r\n")
}
write_table(centers, "Centroids.csv")
write_table(rbind(mean = means, sd = sds), "Params.csv", row_names = TRUE)
write_table(matrix(w, 1, dimnames = list(NULL, vars)), "BinWidths.csv")
write_table(eval_points, "EvalPoints.csv")
con <- file(path("Fuzziness.txt"), "wb")
writeLines(format(m), con, sep = "\r\n")
close(con)

cat(sprintf("%d cells, %d variables (%s)\n", nrow(x), ncol(x), paste(vars, collapse = ", ")))
cat(sprintf("cmeans: %d clusters, m = %s, %d iterations; cluster sizes %s\n", k, format(m), cl$iter,
            paste(tabulate(cl$cluster, k), collapse = ", ")))
cat(sprintf("%d evaluation points (bins of %d cells or more hold %d of the %d cells)\n", nrow(eval_points),
            MIN_CELLS_PER_BIN, sum(inside), nrow(x)))
cat("Wrote", paste(c("Centroids.csv", "Params.csv", "BinWidths.csv", "EvalPoints.csv", "Fuzziness.txt"),
                   collapse = ", "), "to", out, "\n")
