#include "support/word_maker.hpp"

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

#include "support/temp_home.hpp"

namespace vorla_test {

void write_zip(const fs::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int code = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) throw std::runtime_error("zip_open failed");
    for (const auto& [name, content] : entries) {
        // libzip copies the buffer when asked to free it; keep our own copy alive instead.
        void* buf = std::malloc(content.size() ? content.size() : 1);
        if (!content.empty()) std::memcpy(buf, content.data(), content.size());
        zip_source_t* src = zip_source_buffer(z, buf, content.size(), 1);
        if (!src || zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            zip_discard(z);
            throw std::runtime_error("zip_file_add failed");
        }
    }
    if (zip_close(z) != 0) throw std::runtime_error("zip_close failed");
}

void write_docx(const fs::path& path, const std::string& document_xml, const std::string& styles_xml,
                const std::string& numbering_xml) {
    std::vector<std::pair<std::string, std::string>> e;
    e.emplace_back("[Content_Types].xml",
                   "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>");
    e.emplace_back("word/document.xml", document_xml);
    if (!styles_xml.empty()) e.emplace_back("word/styles.xml", styles_xml);
    if (!numbering_xml.empty()) e.emplace_back("word/numbering.xml", numbering_xml);
    write_zip(path, e);
}

std::string word_document(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\"><w:body>" +
           body + "</w:body></w:document>";
}

std::string xml_escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        if (c == '&') o += "&amp;";
        else if (c == '<') o += "&lt;";
        else if (c == '>') o += "&gt;";
        else o += c;
    }
    return o;
}

std::string flat_odt(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document "
           "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
           "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
           "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
           "office:version=\"1.3\" office:mimetype=\"application/vnd.oasis.opendocument.text\">"
           "<office:body><office:text>" + body + "</office:text></office:body></office:document>";
}

bool have_program(const std::string& name) {
    auto r = run_program({"/bin/sh", "-c", "command -v " + name});
    return r.code == 0;
}

std::vector<fs::path> soffice_convert_all(const std::vector<fs::path>& srcs, const std::string& filter,
                                          const fs::path& out_dir) {
    std::vector<fs::path> made(srcs.size());
    if (srcs.empty() || !have_program("soffice")) return made;
    fs::create_directories(out_dir);
    fs::path profile = make_temp_dir("vorla-lo-profile");
    std::vector<std::string> argv{"/usr/bin/env", "timeout", "300", "soffice", "--headless", "--norestore",
                                  "-env:UserInstallation=file://" + profile.string(), "--convert-to", filter,
                                  "--outdir", out_dir.string()};
    for (const auto& s : srcs) argv.push_back(s.string());
    auto r = run_program(argv);
    std::error_code ec;
    fs::remove_all(profile, ec);
    std::string ext = filter.substr(0, filter.find(':'));
    for (std::size_t i = 0; i < srcs.size(); ++i) {
        fs::path out = out_dir / (srcs[i].stem().string() + "." + ext);
        if (r.code == 0 && fs::exists(out)) made[i] = out;
    }
    return made;
}

fs::path soffice_convert(const fs::path& src, const std::string& filter, const fs::path& out_dir) {
    return soffice_convert_all({src}, filter, out_dir).front();
}

std::vector<std::vector<fs::path>> soffice_convert_documents(const fs::path& dir, const std::vector<std::string>& documents,
                                                             const std::vector<std::string>& filters) {
    std::vector<fs::path> sources;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        sources.push_back(dir / ("case" + std::to_string(i) + ".fodt"));
        std::ofstream(sources.back(), std::ios::binary) << documents[i];
    }
    std::vector<std::vector<fs::path>> made(documents.size());
    for (const auto& filter : filters) {
        auto files = soffice_convert_all(sources, filter, dir / filter.substr(0, filter.find(':')));
        for (std::size_t i = 0; i < files.size(); ++i) made[i].push_back(files[i]);
    }
    return made;
}

bool pandoc_convert(const fs::path& src, const fs::path& out) {
    if (!have_program("pandoc")) return false;
    auto r = run_program({"/usr/bin/env", "pandoc", src.string(), "-o", out.string()});
    return r.code == 0 && fs::exists(out);
}

}  // namespace vorla_test
