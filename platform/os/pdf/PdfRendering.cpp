// Lays a text document out on US Letter pages with pango and renders it as
// PDF with cairo. A module of its own that PrintToPdf opens on first use, so
// a process that never prints does not load cairo, pango and their thirty
// libraries.
#include <cairo-pdf.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>

#include "platform/os/Printing.h"
#include "platform/os/pdf/PdfRendering.h"

namespace os {
namespace {

constexpr double kPageWidth = 612;  // US Letter, points
constexpr double kPageHeight = 792;
// 720 twips are 36 points, half an inch.
constexpr double kPointsPerTwip = 1.0 / 20.0;

// Cairo hands over the PDF in pieces, in order; the closure is the caller's string.
cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Pango counts in 1/PANGO_SCALE of a point; the 0.5 makes the cast round a positive size to the
// nearest unit.
int PangoPts(double points) { return static_cast<int>(points * PANGO_SCALE + 0.5); }

// One laid-out paragraph.
struct Laid {
  PangoLayout* layout = nullptr;
  const TextParagraph* paragraph = nullptr;
  double x = 0;  // left edge of the layout, points
};

// Joins the runs into one text, with each run's look attached as attributes over its range. The
// caller owns the layout returned and must unref it.
PangoLayout* BuildLayout(cairo_t* cr, const TextParagraph& p, double boxWidth) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  std::string text;
  PangoAttrList* attrs = pango_attr_list_new();
  double largest = 0;
  for (const TextRun& r : p.runs) {
    // Pango's attribute ranges are byte offsets into the UTF-8 text, end exclusive: runs "ab" and
    // "é" cover 0 to 2 and 2 to 4.
    const guint start = static_cast<guint>(text.size());
    text += r.text;
    const guint end = static_cast<guint>(text.size());
    auto add = [&](PangoAttribute* a) {
      a->start_index = start;
      a->end_index = end;
      // The list takes ownership of the attribute, so it is not freed here.
      pango_attr_list_insert(attrs, a);
    };
    add(pango_attr_family_new(MapFontFamily(r.fontFamily).c_str()));
    add(pango_attr_size_new(PangoPts(r.sizePoints)));
    largest = std::max(largest, r.sizePoints);
    if (r.bold) add(pango_attr_weight_new(PANGO_WEIGHT_BOLD));
    if (r.italic) add(pango_attr_style_new(PANGO_STYLE_ITALIC));
    if (r.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    // Red is in the lowest byte. Times 257 stretches 8 bits to pango's 16: 255 becomes 65535.
    const int red = r.rgb & 0xFF, green = (r.rgb >> 8) & 0xFF, blue = (r.rgb >> 16) & 0xFF;
    add(pango_attr_foreground_new(static_cast<guint16>(red * 257), static_cast<guint16>(green * 257),
                                  static_cast<guint16>(blue * 257)));
  }
  // An empty paragraph still takes one line of its font.
  PangoFontDescription* fd = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_size(fd, PangoPts(largest > 0 ? largest : 10));
  pango_layout_set_font_description(layout, fd);
  pango_font_description_free(fd);
  pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
  pango_layout_set_attributes(layout, attrs);
  // The layout keeps its own reference to the list.
  pango_attr_list_unref(attrs);

  // Kept at 1 point or more, since pango reads a width of -1 as no wrapping. A 468-point box with
  // 720 twips of indent on both sides leaves 396.
  const double width = std::max(1.0, boxWidth - (p.leftIndentTwips + p.rightIndentTwips) * kPointsPerTwip);
  pango_layout_set_width(layout, PangoPts(width));
  // Breaks between words, and inside a word when it alone is wider than the line.
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  // A negative value gives a hanging indent: the lines after the first are moved in instead.
  pango_layout_set_indent(layout, PangoPts(p.firstIndentTwips * kPointsPerTwip));
  pango_layout_set_alignment(layout, p.alignment == Alignment::Centre  ? PANGO_ALIGN_CENTER
                                     : p.alignment == Alignment::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
  std::vector<int32_t> stops = p.tabStopsTwips;
  // Without stops of its own a paragraph gets one every 36 points inside its width: a width of 100
  // gives 36 and 72.
  if (stops.empty())
    for (int32_t t = 720; t * kPointsPerTwip < width; t += 720) stops.push_back(t);
  if (!stops.empty()) {
    // FALSE: the positions are in pango units, not pixels. The layout copies the array, so it is
    // freed right after.
    PangoTabArray* tabs = pango_tab_array_new(static_cast<gint>(stops.size()), FALSE);
    for (size_t i = 0; i < stops.size(); ++i)
      pango_tab_array_set_tab(tabs, static_cast<gint>(i), PANGO_TAB_LEFT, PangoPts(stops[i] * kPointsPerTwip));
    pango_layout_set_tabs(layout, tabs);
    pango_tab_array_free(tabs);
  }
  return layout;
}

}  // namespace
}  // namespace os

// The C linkage keeps the symbol's name unmangled, so it can be looked up in the loaded module.
// The PDF is appended to `out`, which must not be null and is not cleared first; after a false
// result it may hold part of a document.
extern "C" bool quarnel_render_pdf(const os::TextDocument& document, const os::PrintSettings& settings,
                                   std::string* out) {
  using namespace os;
  const double left = settings.leftMarginTwips * kPointsPerTwip;
  const double top = settings.topMarginTwips * kPointsPerTwip;
  const double right = kPageWidth - settings.rightMarginTwips * kPointsPerTwip;
  const double bottom = kPageHeight - settings.bottomMarginTwips * kPointsPerTwip;
  // With margins of 1440 twips the box runs from 72 to 540, 468 points wide; margins that meet or
  // cross still leave 1 point.
  const double boxWidth = std::max(1.0, right - left);
  const double boxHeight = std::max(1.0, bottom - top);

  std::string& pdf = *out;
  cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendToString, &pdf, kPageWidth, kPageHeight);
  cairo_t* cr = cairo_create(surface);

  // The top of the next line, carried from paragraph to paragraph and measured down the page.
  double y = top;
  bool pageHasLine = false;
  for (const TextParagraph& p : document.paragraphs) {
    PangoLayout* layout = BuildLayout(cr, p, boxWidth);
    const double x = left + p.leftIndentTwips * kPointsPerTwip;
    y += p.spaceBeforeTwips * kPointsPerTwip;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
      PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
      PangoRectangle logical;
      pango_layout_iter_get_line_extents(it, nullptr, &logical);
      const double baseline = pango_layout_iter_get_baseline(it) / double(PANGO_SCALE);
      const double lineTop = logical.y / double(PANGO_SCALE);
      double height = logical.height / double(PANGO_SCALE);
      // A fixed spacing replaces the font's line height, and a multiple then scales either: 240
      // twips and 1.5 give 18 points.
      if (p.lineSpacingTwips > 0) height = p.lineSpacingTwips * kPointsPerTwip;
      if (p.lineSpacingMultiple > 0) height *= p.lineSpacingMultiple;
      // Whole lines per page; a page always takes one line so printing ends.
      if (pageHasLine && y + height > bottom) {
        cairo_show_page(cr);
        // Any space before the paragraph that was already added to y is dropped by the break.
        y = top;
        pageHasLine = false;
      }
      cairo_save(cr);
      // Cuts off what a line too tall for the page would draw below the box, with a point to spare
      // at each side. The restore below lifts the clip, which would otherwise stay for later
      // lines.
      cairo_rectangle(cr, left - 1, top, boxWidth + 2, boxHeight);
      cairo_clip(cr);
      // Pango draws a line from its baseline, so y, the line's top, is moved down by the distance
      // between the two; logical.x carries the alignment and first-line indent.
      cairo_move_to(cr, x + logical.x / double(PANGO_SCALE), y + (baseline - lineTop));
      pango_cairo_show_layout_line(cr, line);
      cairo_restore(cr);
      y += height;
      pageHasLine = true;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    g_object_unref(layout);
    y += p.spaceAfterTwips * kPointsPerTwip;
  }
  // Emits the last page, which no break has shown; a document without paragraphs gives one blank
  // page.
  cairo_show_page(cr);
  cairo_destroy(cr);
  // Finishing writes the rest of the PDF through AppendToString, so the status is read after it
  // and before the surface is released.
  cairo_surface_finish(surface);
  const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
