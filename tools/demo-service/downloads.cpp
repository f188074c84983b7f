#include "downloads.h"

#include <array>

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

// The umlaut name is sent twice on purpose: an ASCII fallback in filename= and the real name in
// filename*=, which a client must prefer.
constexpr std::array kFiles{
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
};

}  // namespace

std::span<const DownloadFile> download_files() {
  return kFiles;
}

std::string large_file_block() {
  std::string block(1 << 20, '\0');
  for (std::size_t i = 0; i < block.size(); ++i)
    block[i] = static_cast<char>(i & 0xff);
  return block;
}

const DownloadFile* find_download(std::string_view path) {
  for (const DownloadFile& f : kFiles) {
    if (f.path == path) {
      return &f;
    }
  }
  return nullptr;
}

}  // namespace vellumo::demo
