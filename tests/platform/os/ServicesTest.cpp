#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/os/CallRecorder.h"
#include "platform/os/Clipboard.h"
#include "platform/os/Files.h"
#include "platform/os/Printing.h"
#include "platform/os/ShellOpen.h"
#include "platform/os/TextFiles.h"
#include "tests/fixtures/Commands.h"
#include "tests/fixtures/Fixtures.h"

namespace {

using fixtures::PdfPages;

// Spaces, a semicolon, a command substitution and both kinds of quotes: a shell would split or run
// this, while a plain argument list passes it as one string.
const char* const kHostile = "/data/my report; rm -rf ~ $(touch pwned) 'quoted' \"x\".pdf";

TEST(ShellOpen, SpawnsXdgOpenWithOneArgumentWhateverTheTargetHolds) {
  EXPECT_EQ(os::ShellOpenArguments(kHostile), (std::vector<std::string>{"xdg-open", kHostile}));

  // A stand-in xdg-open on the PATH writes each argument it receives on a line.
  fixtures::TempDir dir;
  const std::string out = dir / "args.txt";
  {
    std::ofstream s(dir / "xdg-open");
    // The script writes to a .tmp name and renames it when done, so the wait below never finds a
    // half-written file.
    s << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << out << ".tmp'\nmv '" << out << ".tmp' '"
      << out << "'\n";
  }
  chmod((dir / "xdg-open").c_str(), 0755);
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  // The folder goes first so that its xdg-open wins; the old entries stay because the script needs
  // mv.
  setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  const bool ok = os::ShellOpen(kHostile, dir.path());
  // Put back before the assertion, which would leave the test early on failure.
  setenv("PATH", oldPath.c_str(), 1);
  ASSERT_TRUE(ok);
  // Waits up to 500 times 10 ms, 5 seconds in all, since the script may still be running when
  // ShellOpen returns.
  for (int i = 0; i < 500 && !os::FileExists(out); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // A target split into several arguments would give several lines here.
  EXPECT_EQ(os::ReadTextLines(out), std::vector<std::string>{kHostile});
  EXPECT_FALSE(os::PathExists(dir / "pwned"));
}

TEST(ShellOpen, AnOpenerThatFailsIsAFailureAndAPdfFallsBackToAnInstalledViewer) {
  fixtures::TempDir dir;
  const std::string pdf = dir / "manual.pdf", viewed = dir / "viewed.txt";
  std::ofstream(pdf) << "%PDF-1.4";
  // Writing a name again replaces its body, so each case can give xdg-open another behaviour.
  auto stub = [&](const std::string& name, const std::string& body) {
    std::ofstream(dir / name) << "#!/bin/sh\n" << body << "\n";
    chmod((dir / name).c_str(), 0755);
  };
  struct Case {
    const char* xdgOpen;  // the stand-in's body
    bool viewer;          // a PDF viewer is installed (one that records its argument)
    std::string target;
    bool opened;
  } cases[] = {
      {"exit 0", false, pdf, true},
      {"exit 3", false, pdf, false},  // "no method available"
      {"exit 3", false, "mailto:someone@example.org", false},
      {"exit 3", true, pdf, true},
      {"exit 3", true, "mailto:someone@example.org", false},  // a viewer opens files only
      {"sleep 5", false, pdf, true},                          // a handler still running has opened it
  };
  stub("evince", "exit 1");  // a viewer tried before that fails: the next is tried
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xdgOpen) + (c.viewer ? " with a viewer, " : ", ") + c.target);
    stub("xdg-open", c.xdgOpen);
    // The viewer and its record from the case before must go: the last case runs without a viewer,
    // though the two before it installed one. Removing a file that is not there does no harm.
    std::remove((dir / "okular").c_str());
    std::remove(viewed.c_str());
    if (c.viewer) stub("okular", "printf '%s' \"$1\" > '" + viewed + "'");
    EXPECT_EQ(os::ShellOpen(c.target), c.opened);
    // Only the fourth case meets both conditions. There is no wait here, so the viewer must have
    // written its record by the time ShellOpen returns.
    EXPECT_EQ(os::FileExists(viewed), c.viewer && c.opened);
    if (os::FileExists(viewed)) {
      EXPECT_EQ(os::ReadFile(viewed), pdf);
    }
  }
  setenv("PATH", oldPath.c_str(), 1);
}

TEST(ShellOpen, RecorderReplacesTheSpawnAndEveryCallIsLogged) {
  std::vector<std::string> log, opened;
  // Each call is logged as object, dot, call, space, argument.
  os::SetCallRecorder(
      [&](const std::string& o, const std::string& c, const std::string& a) { log.push_back(o + "." + c + " " + a); });
  os::SetShellOpener([&](const std::string& t, const std::string&) {
    opened.push_back(t);
    return true;
  });
  EXPECT_TRUE(os::ShellOpen("mailto:someone@example.org?subject=Quarnel%20report"));
  EXPECT_TRUE(os::ShellOpen("https://example.org/docs"));
  // Both hooks hold references to this test's locals, so they are taken out before those go.
  os::SetShellOpener({});
  os::SetCallRecorder({});
  EXPECT_EQ(opened, (std::vector<std::string>{"mailto:someone@example.org?subject=Quarnel%20report",
                                              "https://example.org/docs"}));
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1], "Shell.Open https://example.org/docs");
}

TEST(Clipboard, InProcessStoreHoldsBothFormats) {
  unsetenv("DISPLAY");
  // Starts from an empty store, whatever was copied earlier in the process.
  os::Clipboard::Clear();
  EXPECT_FALSE(os::Clipboard::HasText());
  EXPECT_FALSE(os::Clipboard::HasRtf());
  os::Clipboard::SetText("Mean\t1.5\r\n");
  // Setting the RTF must leave the text set just before it in place.
  os::Clipboard::SetRtf("{\\rtf1 Mean\\tab 1.5\\par}");
  EXPECT_EQ(os::Clipboard::GetText(), "Mean\t1.5\r\n");
  EXPECT_EQ(os::Clipboard::GetRtf(), "{\\rtf1 Mean\\tab 1.5\\par}");
  os::Clipboard::Clear();
  EXPECT_EQ(os::Clipboard::GetText(), "");
  EXPECT_FALSE(os::Clipboard::HasRtf());
}

// What the window system's clipboard gets from the program's texts, and
// what a paste gives the program back: every kind of line end in and out.
TEST(Clipboard, PlainTextGoesOutWithTheseLineEndsAndComesBackWithCrLf) {
  struct Case {
    const char* label;
    const char* program;   // as the program holds it
    const char* platform;  // on the window system's clipboard
    const char* back;      // pasted into the program again
  };
  const Case cases[] = {
      {"CR LF lines", "a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
      {"LF lines", "a\nb", "a\nb", "a\r\nb"},
      {"a lone CR", "a\rb\r", "a\nb\n", "a\r\nb\r\n"},
      {"an empty line between", "a\r\n\r\nb", "a\n\nb", "a\r\n\r\nb"},
      {"tabs and no line end", "Mean\t1.5", "Mean\t1.5", "Mean\t1.5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(os::WithPlatformLineEnds(c.program), c.platform);
    // Starts from the platform text, not the program's, so the trip need not restore the original:
    // "a\nb" comes back as "a\r\nb", and a lone CR comes back as CR LF.
    EXPECT_EQ(os::WithCrLfLineEnds(c.platform), c.back);
  }
}

TEST(PrintToPdf, PagesForEmptyAndOversizedContent) {
  if (!fixtures::HaveProgram("pdfinfo")) GTEST_SKIP() << "pdfinfo missing";
  fixtures::TempDir dir;
  struct Case {
    const char* name;
    os::TextDocument doc;
    int pages;
  };
  os::TextDocument huge;  // one line taller than the printable box still ends
  const auto paragraph = [](const os::TextRun& run) {
    os::TextParagraph p;
    p.runs.push_back(run);
    return p;
  };
  // The tall line takes page 1 although it does not fit, and "after" goes to page 2.
  huge.paragraphs.push_back(paragraph(os::TextRun{"H", "Arial", 900}));
  huge.paragraphs.push_back(paragraph(os::TextRun{"after"}));
  os::TextDocument exact;  // 54 lines of exactly 12 pt fill a 9-inch box; the 55th starts page 2
  for (int i = 0; i < 55; ++i) {
    os::TextParagraph p;
    p.runs.push_back(os::TextRun{"Line " + std::to_string(i)});
    // 240 twips are 12 pt at 20 twips a point; 54 such lines make 648 pt, which is 9 inches.
    p.lineSpacingTwips = 240;
    exact.paragraphs.push_back(p);
  }
  // A document with no paragraphs still prints one page.
  Case cases[] = {{"empty", {}, 1}, {"huge", huge, 2}, {"exact", exact, 2}};
  for (Case& c : cases) {
    os::PrintSettings s;
    s.outputPath = dir / (std::string(c.name) + ".pdf");
    // Asserted first, because without a written file there are no pages to count.
    ASSERT_TRUE(os::PrintToPdf(c.doc, s)) << c.name;
    EXPECT_EQ(PdfPages(s.outputPath), c.pages) << c.name;
  }
  os::PrintSettings bad;
  bad.outputPath = dir / "missing/folder/x.pdf";
  // A path whose folder does not exist is reported by the return value, not by an exception.
  EXPECT_FALSE(os::PrintToPdf(exact, bad));
}

}  // namespace
