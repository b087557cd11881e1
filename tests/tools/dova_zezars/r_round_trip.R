# Clusters an exported category table with e1071::cmeans and writes the four
# result files as a user of the wizard would, each with write.csv (Eval
# Points with CR LF line ends), and the one-line fuzziness file; then writes
# the rich text each step-2 box must show, built here from the file's own
# lines and R's reading of its numbers.
#   Rscript --vanilla r_round_trip.R TABLE.csv OUT_FOLDER
suppressMessages(library(e1071))
args <- commandArgs(TRUE)
table <- args[1]; out <- args[2]
f <- function(name) file.path(out, name)

x <- as.matrix(read.csv(table))
m <- colMeans(x); s <- apply(x, 2, sd)
z <- scale(x, center = m, scale = s)
set.seed(11)
cl <- cmeans(z, 3, m = 1.7)
bw <- apply(z, 2, function(v) diff(range(v)) / 4)
ev <- unique(round(sweep(z, 2, bw, "/")) %*% diag(bw))
colnames(ev) <- colnames(x)
write.csv(cl$centers, f("Centroids.csv"), row.names = FALSE)
write.csv(matrix(bw, 1, dimnames = list(NULL, colnames(x))), f("BinWidths.csv"), row.names = FALSE)
write.csv(rbind(mean = m, sd = s), f("Params.csv"))
write.csv(ev, f("EvalPoints.csv"), row.names = FALSE, eol = "\r\n")
writeLines(format(1.7), f("phi.txt"))
stopifnot(nrow(ev) > 6)

crlf <- "\r\n"
num <- function(v) sprintf("%.8f", v)
fileLines <- function(name) sub(",$", "", readLines(f(name), warn = FALSE))
asText <- function(lines) paste0("\\par ", lines, crlf, collapse = "")
display <- function(name, title, prefix, names, values, text) {
  pieces <- c("{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1033{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern\\fprq1\\fcharset0 Courier New;}{\\f2\\fnil\\fcharset0 MS Sans Serif;}}",
              paste0("\\viewkind4\\uc1\\pard\\qc\\b\\f0\\fs20 -- ", title, " --\\b0 "),
              paste0("\\par\\fs16 \\pard\\b Filename = \\b0\\i ", name, " \\i0 "),
              paste0("\\par\\b Variable Count = ", length(names), "\\b0"),
              paste0(prefix, seq_along(names), "] ", names),
              values, paste0("\\par ", strrep("-", 25)), "\\par Actual File Text:",
              paste0("\\par \\pard\\f1\\fs16 ", text, "\\f2\\fs17 "), "\\par }")
  writeBin(charToRaw(paste0(pieces, crlf, collapse = "")), f(sub("csv$", "rtf", name)))
}

C <- as.matrix(read.csv(f("Centroids.csv")))
display("Centroids.csv", "Centroids", "\\par     ", colnames(C),
        c(paste0("\\par\\b Centroid Count = ", nrow(C), "\\b0"), "\\par ",
          unlist(lapply(seq_len(nrow(C)), function(k)
            c(paste0("\\par\\b Centroid #", k, "\\b0"), paste0("\\par     -- ", colnames(C), ": ", num(C[k, ])))))),
        asText(fileLines("Centroids.csv")))
B <- as.matrix(read.csv(f("BinWidths.csv")))
display("BinWidths.csv", "Bin Widths", "\\par   ", colnames(B),
        c("\\par\\b Bin Widths\\b0", paste0("\\par   -- ", colnames(B), " = ", num(B[1, ]))),
        asText(fileLines("BinWidths.csv")))
P <- as.matrix(read.csv(f("Params.csv"), row.names = 1))
display("Params.csv", "Params", "\\par   ", colnames(P),
        c("\\par\\b Variable Params:\\b0",
          unlist(lapply(seq_len(ncol(P)), function(j)
            c(paste0("\\par   -- ", colnames(P)[j], ":"), paste0("\\par      --\\i Mean \\i0= ", num(P[1, j])),
              paste0("\\par      --\\i Standard Deviation \\i0= ", num(P[2, j])))))),
        asText(fileLines("Params.csv")))
E <- as.matrix(read.csv(f("EvalPoints.csv")))
L <- fileLines("EvalPoints.csv"); rows <- L[-1]
display("EvalPoints.csv", "Eval Points", "\\par     ", colnames(E),
        c(paste0("\\par\\b Bin Count = ", nrow(E), "\\b0"), "\\par "),
        paste0(asText(c(L[1], rows[1:3])), strrep(paste0("\\par    ...   ...   ...", crlf), 2),
               asText(tail(rows, 3))))
