/*
 * Reads RTF into paragraphs of formatted runs, and turns text back into escaped RTF or a printable
 * document. Parser walks the input once: braces push and pop a Group holding the formatting and
 * destination, Control reads what follows a backslash, and Word applies it to the top group. Text
 * and Emit lead to Append, which builds runs in the current paragraph until FinishParagraph stores
 * it. The font and colour tables fill up on the way, so a run sees only the entries read before
 * it. Input that Parser is not given or gives up on goes through FromPlainText instead.
 */
#include "platform/forms/RichText.h"

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/forms/FormsInternal.h"
#include "platform/os/TextFiles.h"

namespace forms {
namespace {

constexpr size_t kMaxInput = 16u * 1024u * 1024u;
constexpr int kMaxDepth = 256;

// Decodes one code point; an invalid byte is taken as a cp1252 character.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  const unsigned char c = s[i];
  int n = 0;
  char32_t cp = 0;
  if (c < 0x80) {
    ++i;
    return c;
  }
  // The lead byte gives the number of continuation bytes n and the top bits of the code point. E2
  // 82 AC has n = 2 and starts at 2, then becomes 0x82 and finally 0x20AC.
  if ((c & 0xE0) == 0xC0) {
    n = 1, cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    n = 2, cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    n = 3, cp = c & 0x07;
  } else {
    n = -1;
  }
  bool ok = n > 0;
  for (int k = 1; ok && k <= n; ++k) {
    if (i + k >= s.size() || (static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      ok = false;
      break;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  if (ok && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
    i += n + 1;
    return cp;
  }
  // Only the lead byte is consumed on failure, so the bytes after it are decoded again on their
  // own.
  ++i;
  const std::string u = os::Cp1252ToUtf8(std::string(1, static_cast<char>(c)));
  size_t j = 0;
  return NextCodePoint(u, j);
}

// Font and color are table keys, not values; Append resolves them when text arrives. Sizes are in
// half points, so 24 is 12 points.
struct CharState {
  int font = 0;
  int halfPoints = 24;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  int color = 0;
};

struct ParaState {
  os::Alignment alignment = os::Alignment::Left;
  int32_t sb = 0, sa = 0, li = 0, ri = 0, fi = 0, sl = 0;
  bool slmult = false;
  std::vector<int32_t> tabs;
};

enum class Dest { Text, FontTable, ColorTable, Skip };

// A '{' copies the enclosing group and a '}' drops the copy, which restores the earlier formatting
// and destination. A group inside a skipped one is therefore skipped as well.
struct Group {
  CharState chr;
  ParaState para;
  Dest dest = Dest::Text;
  int uc = 1;
  bool starred = false;  // "\*" seen at the start of this group
};

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  bool Run(RichDocument& doc) {
    // This base group is never popped, so G() stays valid even when the input has more '}' than
    // '{'.
    stack_.push_back(Group{});
    size_t i = 0;
    while (i < in_.size()) {
      const char c = in_[i];
      if (c == '{') {
        // The stack also holds the base group: 256 nested groups make its size 257, and the next
        // '{' ends the parse.
        if (static_cast<int>(stack_.size()) > kMaxDepth) return false;
        Group g = stack_.back();
        g.starred = false;
        stack_.push_back(g);
        ++i;
      } else if (c == '}') {
        // Must run before the pop, since it looks at the destination of the group being closed.
        EndFontName();
        if (stack_.size() > 1) stack_.pop_back();
        ++i;
      } else if (c == '\\') {
        i = Control(i + 1);
      } else if (c == '\r' || c == '\n') {
        // Bare line ends only lay out the RTF source; paragraphs come from control words or an
        // escaped line end.
        ++i;
      } else {
        size_t j = i;
        while (j < in_.size() && in_[j] != '{' && in_[j] != '}' && in_[j] != '\\' && in_[j] != '\r' && in_[j] != '\n')
          ++j;
        Text(in_.substr(i, j - i));
        i = j;
      }
    }
    // Stores what follows the last break even when it is empty, so "a\par" yields two paragraphs
    // and a document has at least one.
    FinishParagraph(false);
    doc.paragraphs = std::move(paragraphs_);
    return true;
  }

 private:
  Group& G() { return stack_.back(); }

  // Takes the index just after the backslash and returns the index of the first character not
  // consumed. A backslash at the very end of the input is dropped.
  size_t Control(size_t i) {
    if (i >= in_.size()) return i;
    const char c = in_[i];
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      size_t j = i;
      // The word keeps at most 32 letters; the loop after it passes over the remaining ones so
      // that they don't turn up as text.
      while (j < in_.size() && ((in_[j] >= 'a' && in_[j] <= 'z') || (in_[j] >= 'A' && in_[j] <= 'Z')) && j - i < 32)
        ++j;
      const std::string word(in_.substr(i, j - i));
      while (j < in_.size() && ((in_[j] >= 'a' && in_[j] <= 'z') || (in_[j] >= 'A' && in_[j] <= 'Z'))) ++j;
      bool hasParam = false, negative = false;
      int64_t param = 0;
      // The minus belongs to the number only if a digit follows; otherwise it stays in the input
      // as text.
      if (j < in_.size() && in_[j] == '-' && j + 1 < in_.size() && in_[j + 1] >= '0' && in_[j + 1] <= '9') {
        negative = true;
        ++j;
      }
      while (j < in_.size() && in_[j] >= '0' && in_[j] <= '9') {
        hasParam = true;
        if (param < 10000000000LL) param = param * 10 + (in_[j] - '0');  // saturates: huge numbers stay huge
        ++j;
      }
      // One space ends a control word and is part of it; a second space is text.
      if (j < in_.size() && in_[j] == ' ') ++j;
      // The range is symmetric so that a parameter can be negated without overflow, as
      // FinishParagraph does with the line spacing.
      param = std::clamp<int64_t>(negative ? -param : param, -2147483647LL, 2147483647LL);
      Word(word, hasParam, static_cast<int32_t>(param));
      return j;
    }
    switch (c) {
      case '\\':
      case '{':
      case '}':
        Text(std::string_view(&in_[i], 1));
        return i + 1;
      case '~':
        Emit(0xA0);
        return i + 1;
      case '-':
      case '_':
        return i + 1;
      // Skips the rest of the group unless a destination word that is tested before the Skip check
      // in Word selects another one.
      case '*':
        G().starred = true;
        G().dest = Dest::Skip;
        return i + 1;
      case '\'': {
        {
          const auto hex = [](char h) -> int {
            if (h >= '0' && h <= '9') return h - '0';
            if (h >= 'a' && h <= 'f') return h - 'a' + 10;
            if (h >= 'A' && h <= 'F') return h - 'A' + 10;
            return -1;
          };
          const int hi = i + 1 < in_.size() ? hex(in_[i + 1]) : -1;
          const int lo = i + 2 < in_.size() ? hex(in_[i + 2]) : -1;
          if (hi >= 0 && lo >= 0) {
            const std::string u = os::Cp1252ToUtf8(std::string(1, static_cast<char>(hi * 16 + lo)));
            if (skip_ > 0) {
              --skip_;
            } else {
              size_t k = 0;
              Emit(NextCodePoint(u, k));
            }
            return i + 3;
          }
        }
        return i + 1;
      }
      case '\r':
      case '\n':
        Break(false);
        return i + 1;
      default:
        return i + 1;
    }
  }

  void Word(const std::string& w, bool hasParam, int32_t p) {
    // The order of the tests matters. Words that choose a destination come first and work in any
    // group; the table destinations then take the remaining words for themselves, and formatting
    // words are reached only while the destination is Text.
    Group& g = G();
    if (w == "fonttbl") {
      g.dest = Dest::FontTable;
    } else if (w == "colortbl") {
      g.dest = Dest::ColorTable;
      colorPending_ = false;
    } else if (w == "pict" || w == "object" || w == "stylesheet" || w == "info" || w == "fldinst" || w == "header" ||
               w == "footer" || w == "headerl" || w == "headerr" || w == "footerl" || w == "footerr" ||
               w == "themedata" || w == "colorschememapping" || w == "latentstyles" || w == "datastore" ||
               w == "listtable" || w == "listoverridetable" || w == "rsidtbl" || w == "generator" || w == "filetbl" ||
               w == "revtbl" || w == "xmlnstbl" || w == "footnote") {
      g.dest = Dest::Skip;
    } else if (w == "fldrslt") {
      g.dest = Dest::Text;
    } else if (g.dest == Dest::FontTable) {
      if (w == "f" && hasParam) {
        fontDef_ = p;
        fontName_.clear();
      }
    } else if (g.dest == Dest::ColorTable) {
      // Components are packed as R + 256 G + 65536 B, each masked in by itself so that their order
      // is free: 10, 20, 30 gives 1971210.
      const int v = std::clamp(p, 0, 255);
      if (w == "red") pendingColor_ = (pendingColor_ & ~0xFF) | v, colorPending_ = true;
      if (w == "green") pendingColor_ = (pendingColor_ & ~0xFF00) | (v << 8), colorPending_ = true;
      if (w == "blue") pendingColor_ = (pendingColor_ & ~0xFF0000) | (v << 16), colorPending_ = true;
    } else if (g.dest == Dest::Skip) {
      // nothing inside a skipped destination counts
    } else if (w == "par") {
      Break(false);
    } else if (w == "line") {
      Break(true);
    } else if (w == "tab") {
      Text("\t");
    } else if (w == "pard") {
      g.para = ParaState{};
    } else if (w == "plain") {
      // Back to the defaults, but with the document's default font instead of font 0.
      g.chr = CharState{};
      g.chr.font = deff_;
    } else if (w == "b") {
      // A toggle without a parameter switches on; only an explicit 0 switches it off.
      g.chr.bold = !hasParam || p != 0;
    } else if (w == "i") {
      g.chr.italic = !hasParam || p != 0;
    } else if (w == "ul") {
      g.chr.underline = !hasParam || p != 0;
    } else if (w == "ulnone") {
      g.chr.underline = false;
    } else if (w == "f" && hasParam) {
      g.chr.font = p;
    } else if (w == "fs" && hasParam) {
      g.chr.halfPoints = std::clamp(p, 2, 3276);
    } else if (w == "cf" && hasParam) {
      g.chr.color = p;
    } else if (w == "deff" && hasParam) {
      deff_ = p;
      g.chr.font = p;
    } else if (w == "uc" && hasParam) {
      g.uc = std::clamp(p, 0, 16);
    } else if (w == "u" && hasParam) {
      int32_t v = p;
      // The parameter is a signed 16-bit unit, so -3913 stands for 61623, U+F0B7.
      if (v < 0) v += 65536;
      v = std::clamp(v, 0, 0xFFFF);
      if (v >= 0xD800 && v <= 0xDBFF) {
        highSurrogate_ = v;
      } else if (v >= 0xDC00 && v <= 0xDFFF) {
        // Joins a surrogate pair: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600. A low
        // half with no stored high half emits nothing.
        if (highSurrogate_) Emit(0x10000 + ((highSurrogate_ - 0xD800) << 10) + (v - 0xDC00));
        highSurrogate_ = 0;
      } else {
        Emit(static_cast<char32_t>(v));
      }
      skip_ = g.uc;
    } else if (w == "ql" || w == "qj") {
      g.para.alignment = os::Alignment::Left;
    } else if (w == "qc") {
      g.para.alignment = os::Alignment::Centre;
    } else if (w == "qr") {
      g.para.alignment = os::Alignment::Right;
    } else if (w == "li") {
      g.para.li = p;
    } else if (w == "ri") {
      g.para.ri = p;
    } else if (w == "fi") {
      g.para.fi = p;
    } else if (w == "sa") {
      g.para.sa = p;
    } else if (w == "sb") {
      g.para.sb = p;
    } else if (w == "sl") {
      g.para.sl = p;
    } else if (w == "slmult") {
      g.para.slmult = p != 0;
    } else if (w == "tx" && hasParam) {
      if (g.para.tabs.size() < 256) g.para.tabs.push_back(p);
    } else if (w == "emdash") {
      Emit(0x2014);
    } else if (w == "endash") {
      Emit(0x2013);
    } else if (w == "bullet") {
      Emit(0x2022);
    } else if (w == "lquote") {
      Emit(0x2018);
    } else if (w == "rquote") {
      Emit(0x2019);
    } else if (w == "ldblquote") {
      Emit(0x201C);
    } else if (w == "rdblquote") {
      Emit(0x201D);
    }
    // Unknown control words are ignored.
  }

  // Stores a font name whose group closes without the usual ';'.
  void EndFontName() {
    if (G().dest == Dest::FontTable && !fontName_.empty()) {
      fonts_[fontDef_] = fontName_;
      fontName_.clear();
    }
  }

  void Text(std::string_view t) {
    Group& g = G();
    if (g.dest == Dest::Skip) return;
    if (g.dest == Dest::FontTable) {
      for (char c : t) {
        if (c == ';') {
          while (!fontName_.empty() && fontName_.front() == ' ') fontName_.erase(0, 1);
          fonts_[fontDef_] = fontName_;
          fontName_.clear();
        } else if (fontName_.size() < 256) {
          fontName_ += c;
        }
      }
      return;
    }
    if (g.dest == Dest::ColorTable) {
      for (char c : t) {
        if (c == ';') {
          // An entry without components is stored as -1, which Append turns into 0. The table
          // ";\red255;" gives -1 and 255, so \cf1 selects 255.
          colors_.push_back(colorPending_ ? pendingColor_ : -1);
          pendingColor_ = 0;
          colorPending_ = false;
        }
      }
      return;
    }
    size_t i = 0;
    while (i < t.size()) {
      // Fallback is counted in code points, so a multi-byte character uses up one count.
      if (skip_ > 0) {
        --skip_;
        NextCodePoint(t, i);
        continue;
      }
      const size_t start = i;
      while (i < t.size() && skip_ == 0 && static_cast<unsigned char>(t[i]) < 0x80) ++i;
      // A stretch of ASCII is appended in one piece; other characters go through Emit one by one.
      if (i > start) Append(std::string(t.substr(start, i - start)));
      if (i < t.size() && static_cast<unsigned char>(t[i]) >= 0x80) Emit(NextCodePoint(t, i));
    }
  }

  void Emit(char32_t cp) {
    if (G().dest != Dest::Text) return;
    if (skip_ > 0) {
      --skip_;
      return;
    }
    std::string s;
    detail::AppendUtf8(s, cp);
    Append(s);
  }

  void Append(const std::string& s) {
    if (G().dest != Dest::Text || s.empty()) return;
    const CharState& c = G().chr;
    RichRun run;
    auto f = fonts_.find(c.font);
    // Falls back from the run's font to the default font and then to Arial, so a run has a name
    // even when the table lacks its number.
    run.fontName = f != fonts_.end() ? f->second : (fonts_.count(deff_) ? fonts_[deff_] : std::string("Arial"));
    run.sizePoints = c.halfPoints / 2.0;
    run.bold = c.bold;
    run.italic = c.italic;
    run.underline = c.underline;
    run.color =
        c.color > 0 && c.color < static_cast<int>(colors_.size()) && colors_[c.color] >= 0 ? colors_[c.color] : 0;
    auto& runs = current_.runs;
    if (!runs.empty()) {
      RichRun& last = runs.back();
      // Equal formatting extends the last run; otherwise text that arrives in pieces would split
      // into many runs.
      if (last.fontName == run.fontName && last.sizePoints == run.sizePoints && last.bold == run.bold &&
          last.italic == run.italic && last.underline == run.underline && last.color == run.color) {
        last.text += s;
        return;
      }
    }
    run.text = s;
    runs.push_back(std::move(run));
  }

  void Break(bool line) {
    // An escaped line end reaches this from any destination, and must not break a paragraph inside
    // a table or skipped group.
    if (G().dest != Dest::Text) return;
    FinishParagraph(line);
  }

  void FinishParagraph(bool line) {
    // Paragraph formatting is read when the paragraph ends, so \qc applies to the whole paragraph
    // wherever it stands before \par.
    const ParaState& p = G().para;
    current_.alignment = p.alignment;
    current_.spaceBeforeTwips = p.sb;
    current_.spaceAfterTwips = p.sa;
    current_.leftIndentTwips = p.li;
    current_.rightIndentTwips = p.ri;
    current_.firstIndentTwips = p.fi;
    current_.lineSpacingTwips = p.sl < 0 ? -p.sl : p.sl;
    current_.lineSpacingMultiple = p.slmult;
    current_.tabStopsTwips = p.tabs;
    current_.endsWithLine = line;
    paragraphs_.push_back(std::move(current_));
    current_ = RichParagraph{};
  }

  std::string_view in_;
  std::vector<Group> stack_;
  std::map<int, std::string> fonts_;
  std::vector<int32_t> colors_;
  int fontDef_ = 0;
  std::string fontName_;
  int32_t pendingColor_ = 0;
  bool colorPending_ = false;
  int deff_ = 0;
  int skip_ = 0;
  int32_t highSurrogate_ = 0;
  RichParagraph current_;
  std::vector<RichParagraph> paragraphs_;
};

void EscapeInto(std::string& out, std::string_view s, bool text) {
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\\' || c == '{' || c == '}') {
      out += '\\';
      out += c;
      ++i;
    } else if (text && c == '\r') {
      out += "\\par ";
      // CR LF is taken as one break. The space written after "\par" ends the word, keeping the
      // following text out of it.
      i += (i + 1 < s.size() && s[i + 1] == '\n') ? 2 : 1;
    } else if (text && c == '\n') {
      out += "\\par ";
      ++i;
    } else if (text && c == '\t') {
      out += "\\tab ";
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
      ++i;
    } else {
      const char32_t cp = NextCodePoint(s, i);
      auto unit = [&out](uint32_t u) {
        const int32_t v = u < 32768 ? static_cast<int32_t>(u) : static_cast<int32_t>(u) - 65536;
        out += "\\u" + std::to_string(v) + "?";
      };
      if (cp >= 0x10000) {
        const uint32_t v = cp - 0x10000;
        unit(0xD800 + (v >> 10));
        unit(0xDC00 + (v & 0x3FF));
      } else {
        unit(cp);
      }
    }
  }
}

}  // namespace

std::string RichDocument::PlainText() const {
  std::string out;
  for (size_t i = 0; i < paragraphs.size(); ++i) {
    for (const RichRun& r : paragraphs[i].runs) out += r.text;
    if (i + 1 < paragraphs.size()) out += "\r\n";
  }
  return out;
}

bool RichText::LooksLikeRtf(std::string_view text) { return text.substr(0, 5) == "{\\rtf"; }

RichDocument RichText::FromPlainText(std::string_view text) {
  RichDocument doc;
  RichParagraph para;
  RichRun run;
  size_t i = 0;
  // Closes the current paragraph, empty or not: "a" plus a line end gives two paragraphs, and
  // empty text gives one without runs.
  auto flush = [&](bool end) {
    if (!run.text.empty()) para.runs.push_back(run);
    run.text.clear();
    doc.paragraphs.push_back(std::move(para));
    para = RichParagraph{};
    (void)end;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
      flush(false);
    } else {
      run.text += c;
      ++i;
    }
  }
  flush(true);
  return doc;
}

RichDocument RichText::Parse(std::string_view text) {
  if (!LooksLikeRtf(text) || text.size() > kMaxInput) return FromPlainText(text);
  RichDocument doc;
  Parser parser(text);
  // Run fills the document only on success, so giving up halfway leaves no partial result.
  if (!parser.Run(doc)) return FromPlainText(text);
  return doc;
}

std::string RichText::WrapPlainText(std::string_view text) {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs17 " +
         RtfEscapeText(text) + "}";
}

std::string RtfEscape(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  EscapeInto(out, utf8, false);
  return out;
}

std::string RtfEscapeText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  EscapeInto(out, utf8, true);
  return out;
}

os::TextDocument ToTextDocument(const RichDocument& doc) {
  os::TextDocument out;
  for (const RichParagraph& p : doc.paragraphs) {
    os::TextParagraph tp;
    // The initialiser is positional, so the values must keep the field order of os::TextRun.
    for (const RichRun& r : p.runs)
      tp.runs.push_back(os::TextRun{r.text, r.fontName, r.sizePoints, r.bold, r.italic, r.underline, r.color});
    tp.alignment = p.alignment;
    tp.spaceBeforeTwips = p.spaceBeforeTwips;
    tp.spaceAfterTwips = p.spaceAfterTwips;
    tp.leftIndentTwips = p.leftIndentTwips;
    tp.rightIndentTwips = p.rightIndentTwips;
    tp.firstIndentTwips = p.firstIndentTwips;
    // As a multiple, spacing is in 240ths of a line: 360 gives 1.5. Otherwise it is passed on in
    // twips.
    if (p.lineSpacingMultiple && p.lineSpacingTwips > 0)
      tp.lineSpacingMultiple = p.lineSpacingTwips / 240.0;
    else
      tp.lineSpacingTwips = p.lineSpacingTwips;
    tp.tabStopsTwips = p.tabStopsTwips;
    out.paragraphs.push_back(std::move(tp));
  }
  return out;
}

}  // namespace forms
