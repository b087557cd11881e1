# Clusters an exported category table with e1071::cmeans on scale()'s
# standardised values and writes the four result files of a classification
# with write.csv: the centres, bin widths of a quarter of each variable's
# range, scale()'s centre and scale, and every other row of the table as
# evaluation points (raw values, as the bins are tested on raw cell values);
# then the one-line fuzziness file.
#   Rscript --vanilla landfacet_r_files.R TABLE.csv OUT_FOLDER K M
suppressMessages(library(e1071))
args <- commandArgs(TRUE)
x <- as.matrix(read.csv(args[1]))
out <- args[2]; k <- as.integer(args[3]); m <- as.numeric(args[4])
f <- function(name) file.path(out, name)
z <- scale(x)
set.seed(5)
cl <- cmeans(z, k, m = m, iter.max = 500)
colnames(cl$centers) <- colnames(x)
write.csv(cl$centers, f("Centroids.csv"), row.names = FALSE)
bw <- apply(x, 2, function(v) diff(range(v)) / 4)
write.csv(matrix(bw, 1, dimnames = list(NULL, colnames(x))), f("BinWidths.csv"), row.names = FALSE)
write.csv(rbind(mean = attr(z, "scaled:center"), sd = attr(z, "scaled:scale")), f("Params.csv"))
write.csv(x[seq(1, nrow(x), by = 2), , drop = FALSE], f("EvalPoints.csv"), row.names = FALSE)
writeLines(format(m), f("phi.txt"))
