#include "downloads.h"

#include <array>
#include <string>

#include "pages.h"

namespace vellumo::demo {
namespace {

constexpr std::string_view kPdfBody =
    "%PDF-1.4\n"
    "% Vellumo demo report\n"
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [] /Count 0 >> endobj\n"
    "trailer << /Root 1 0 R >>\n"
    "%%EOF\n";

// A document title of ordinary length in CJK script: "Q" and 82 times U+6587, 251 bytes with
// ".pdf" in UTF-8. The name fits in a folder entry, but not with the engine's partial suffix.
constexpr std::string_view kCjkCharacter = "\xE6\x96\x87";
constexpr std::string_view kCjkCharacterEncoded = "%E6%96%87";
constexpr int kLongTitleCharacters = 82;
// What is left of the title beside ".pdf" within 244 bytes, cut between two characters.
constexpr int kKeptTitleCharacters = 79;

// `head`, then `text` `times` over, then `tail`. Appended in place: GCC 12 at -O3 warns
// (-Wrestrict) about a literal put in front of a temporary string with operator+.
std::string repeated(std::string_view head, std::string_view text, int times,
                     std::string_view tail) {
  std::string out(head);
  for (int i = 0; i < times; ++i)
    out += text;
  out += tail;
  return out;
}

// The umlaut name is sent twice on purpose: an ASCII fallback in filename= and the real name in
// filename*=, which a client must prefer.
const std::array<DownloadFile, 7>& files() {
  static const std::string long_disposition = repeated(
      "attachment; filename*=UTF-8''Q", kCjkCharacterEncoded, kLongTitleCharacters, ".pdf");
  static const std::string long_name = repeated("Q", kCjkCharacter, kKeptTitleCharacters, ".pdf");
  static const std::array kFiles{
      DownloadFile{paths::kReportPdf, "application/pdf", "attachment; filename=\"report.pdf\"",
                   "report.pdf", kPdfBody},
      DownloadFile{paths::kNotesTxt, "text/plain; charset=utf-8",
                   "attachment; filename=\"notes.txt\"", "notes.txt",
                   "Notizen aus dem Demo-Dienst.\n"},
      DownloadFile{paths::kUmlautFile, "text/plain; charset=utf-8",
                   "attachment; filename=\"Bericht ueber Maerz 2024.txt\"; "
                   "filename*=UTF-8''Bericht%20%C3%BCber%20M%C3%A4rz%202024.txt",
                   "Bericht \xC3\xBC"
                   "ber M\xC3\xA4rz 2024.txt",
                   "Bericht \xC3\xBC"
                   "ber M\xC3\xA4rz.\n"},
      DownloadFile{paths::kHostileFile, "text/plain; charset=utf-8",
                   "attachment; filename=\"../../etc/passwd\"", "passwd",
                   "Diese Datei darf nur im Download-Ordner landen.\n"},
      // No file name: the client names it after the last segment of its address.
      DownloadFile{paths::kNamelessFile, "text/plain; charset=utf-8", "attachment", "nameless",
                   "Eine Datei ohne Namen.\n"},
      // A name of dots only, which no file can have: named as if it had none.
      DownloadFile{paths::kDotsFile, "text/plain; charset=utf-8", "attachment; filename=\"....\"",
                   "dots-only", "Eine Datei, deren Name nur aus Punkten besteht.\n"},
      DownloadFile{paths::kLongNameFile, "application/pdf", long_disposition, long_name, kPdfBody},
  };
  return kFiles;
}

}  // namespace

std::span<const DownloadFile> download_files() {
  return files();
}

std::string stalled_file_head() {
  std::string head;
  while (head.size() < 16 * 1024)
    head += "Erster Teil, sofort gesendet.\n";
  return head;
}

std::string large_file_block() {
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>(i & 0xff);
  return block;
}

const DownloadFile* find_download(std::string_view path) {
  for (const DownloadFile& f : files()) {
    if (f.path == path) {
      return &f;
    }
  }
  return nullptr;
}

}  // namespace vellumo::demo
