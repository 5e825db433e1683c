// Replays each recorded page, as it comes, on a cairo PDF surface that
// streams into memory; cairo subsets and embeds the two FreeType faces.
#include "services/reports/export/pdf_writer.h"

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <memory>
#include <new>
#include <string>

#include "core/unicode_text.h"
#include "services/reports/export/export_text.h"

namespace ov::export_detail {

namespace {

// One FreeType library per face: cairo may keep the face in its caches after
// the export has finished and release it later from any thread, so nothing
// about it may be shared.
struct FreeTypeFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;

  FreeTypeFont() = default;
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;
  ~FreeTypeFont() {
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

const cairo_user_data_key_t kFreeTypeFontKey{};

void release_free_type_font(void* data) { delete static_cast<FreeTypeFont*>(data); }

struct FontFaceDeleter {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
using FontFacePtr = std::unique_ptr<cairo_font_face_t, FontFaceDeleter>;

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct FontOptionsDeleter {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};

Result<FontFacePtr> load_face(std::string_view bytes) {
  auto font = std::make_unique<FreeTypeFont>();
  if (FT_Init_FreeType(&font->library) != 0) return fail(export_failed());
  if (FT_New_Memory_Face(font->library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                         static_cast<FT_Long>(bytes.size()), 0, &font->face) != 0) {
    return fail(export_failed());
  }
  FontFacePtr face(cairo_ft_font_face_create_for_ft_face(font->face, FT_LOAD_NO_HINTING));
  if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return fail(export_failed());
  if (cairo_font_face_set_user_data(face.get(), &kFreeTypeFontKey, font.get(), release_free_type_font) !=
      CAIRO_STATUS_SUCCESS) {
    return fail(export_failed());
  }
  font.release();  // now owned by the cairo face
  return face;
}

cairo_status_t append_bytes(void* closure, const unsigned char* data, unsigned int length) {
  try {
    auto* out = static_cast<FileBytes*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
  } catch (const std::bad_alloc&) {
    return CAIRO_STATUS_NO_MEMORY;
  }
}

class PageReplay {
 public:
  PageReplay(cairo_t* context, float page_height, cairo_font_face_t* regular_face, cairo_font_face_t* bold_face,
             const PdfFont& regular, const PdfFont& bold)
      : context_(context),
        page_height_(page_height),
        regular_face_(regular_face),
        bold_face_(bold_face),
        regular_(regular),
        bold_(bold) {}

  void operator()(const TextOp& op) const {
    const bool is_bold = op.face == Face::Bold;
    const FontMetrics& metrics = *(is_bold ? bold_ : regular_).metrics;
    const double per_em = metrics.units_per_em == 0 ? 1.0 : metrics.units_per_em;
    std::string utf8;
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    std::uint64_t units = 0;
    for (std::size_t pos = 0; pos < op.text.size();) {
      const std::size_t start = utf8.size();
      const char32_t c = next_scalar(op.text, pos);
      append_utf8(utf8, c);
      glyphs.push_back(cairo_glyph_t{metrics.glyph_of(c), op.x + op.size * static_cast<double>(units) / per_em,
                                     page_height_ - op.y});
      clusters.push_back(cairo_text_cluster_t{static_cast<int>(utf8.size() - start), 1});
      units += metrics.advance_of(c);
    }
    if (glyphs.empty()) return;
    cairo_set_font_face(context_, is_bold ? bold_face_ : regular_face_);
    cairo_set_font_size(context_, op.size);
    set_colour(op.colour);
    cairo_show_text_glyphs(context_, utf8.data(), static_cast<int>(utf8.size()), glyphs.data(),
                           static_cast<int>(glyphs.size()), clusters.data(), static_cast<int>(clusters.size()),
                           static_cast<cairo_text_cluster_flags_t>(0));
  }

  void operator()(const LineOp& op) const {
    set_colour(op.colour);
    cairo_set_line_width(context_, op.thickness);
    cairo_move_to(context_, op.x1, page_height_ - op.y1);
    cairo_line_to(context_, op.x2, page_height_ - op.y2);
    cairo_stroke(context_);
  }

  void operator()(const RectOp& op) const {
    set_colour(op.colour);
    cairo_rectangle(context_, op.x, page_height_ - op.y - op.height, op.width, op.height);
    cairo_fill(context_);
  }

 private:
  void set_colour(Rgb colour) const { cairo_set_source_rgb(context_, colour.red, colour.green, colour.blue); }

  cairo_t* context_;
  double page_height_;
  cairo_font_face_t* regular_face_;
  cairo_font_face_t* bold_face_;
  const PdfFont& regular_;
  const PdfFont& bold_;
};

}  // namespace

struct PdfFileWriter::Parts {
  PdfFont regular;
  PdfFont bold;
  double page_height = 0;
  FontFacePtr regular_face;
  FontFacePtr bold_face;
  FileBytes out;  // where the surface streams to: Parts stays where it was made
  std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface;
  std::unique_ptr<cairo_t, ContextDeleter> context;  // released before the surface is finished
};

PdfFileWriter::PdfFileWriter(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
PdfFileWriter::~PdfFileWriter() = default;

Result<std::unique_ptr<PdfFileWriter>> PdfFileWriter::open(float width, float height, std::string_view title,
                                                            const PdfFont& regular, const PdfFont& bold) {
  if (regular.metrics == nullptr || bold.metrics == nullptr) return fail(export_failed());
  auto parts = std::make_unique<Parts>();
  parts->regular = regular;
  parts->bold = bold;
  parts->page_height = height;
  parts->regular_face = OV_TRY(load_face(regular.bytes));
  parts->bold_face = OV_TRY(load_face(bold.bytes));
  parts->surface.reset(cairo_pdf_surface_create_for_stream(append_bytes, &parts->out, width, height));
  if (cairo_surface_status(parts->surface.get()) != CAIRO_STATUS_SUCCESS) return fail(export_failed());
  std::string title_text;
  for (std::size_t pos = 0; pos < title.size();) append_utf8(title_text, next_scalar(title, pos));
  cairo_pdf_surface_set_metadata(parts->surface.get(), CAIRO_PDF_METADATA_TITLE, title_text.c_str());
  parts->context.reset(cairo_create(parts->surface.get()));
  const std::unique_ptr<cairo_font_options_t, FontOptionsDeleter> options(cairo_font_options_create());
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  cairo_set_font_options(parts->context.get(), options.get());
  return std::unique_ptr<PdfFileWriter>(new PdfFileWriter(std::move(parts)));
}

void PdfFileWriter::add_page(const PageOps& page) {
  Parts& p = *parts_;
  const PageReplay replay(p.context.get(), static_cast<float>(p.page_height), p.regular_face.get(),
                          p.bold_face.get(), p.regular, p.bold);
  for (const PageOp& op : page) std::visit(replay, op);
  cairo_show_page(p.context.get());
}

Result<FileBytes> PdfFileWriter::finish() {
  Parts& p = *parts_;
  if (cairo_status(p.context.get()) != CAIRO_STATUS_SUCCESS) return fail(export_failed());
  p.context.reset();
  cairo_surface_finish(p.surface.get());
  if (cairo_surface_status(p.surface.get()) != CAIRO_STATUS_SUCCESS) return fail(export_failed());
  p.surface.reset();
  return std::move(p.out);
}

}  // namespace ov::export_detail
