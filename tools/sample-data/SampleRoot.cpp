/*
 * Fills a folder with generated sample data and marks it with a stamp, so a later run can tell its
 * own output from someone else's files. SampleRun decides from that stamp whether to skip, refuse
 * or regenerate. SampleGenerate then passes one CSampleRoot through the writers, which either
 * write loose files at once or queue bytes that SampleWritePak later gathers into a single
 * archive.
 */
#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

#include "FmtPakFile.h"
#include "SampleData.h"

#ifndef KV2_SAMPLE_STAMP
#define KV2_SAMPLE_STAMP "unversioned"
#endif

namespace fs = std::filesystem;

void CSampleRoot::Write(const std::string& relative, const std::string& bytes) {
    const fs::path path = Path(relative);
    std::error_code error;
    fs::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    out.close();
    // Closing flushes the stream, so this one check catches a failed open, write or flush; a
    // directory that could not be created shows up here too, as a failed open.
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void CSampleRoot::Pack(const std::string& relative, const std::string& bytes) { m_Packed.emplace_back(relative, bytes); }

std::string CSampleRoot::Read(const std::string& relative) const {
    std::ifstream in(Path(relative), std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + Path(relative).string());
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void SampleWritePak(CSampleRoot& root) {
    FmtPakWriter pak;
    for (const auto& [relative, bytes] : root.Packed()) {
        // Archive entries name their files the game's way, with backslashes.
        std::string name = relative;
        std::replace(name.begin(), name.end(), '/', '\\');
        pak.AddFile(name, bytes);
    }
    root.Write(sample::kPak, pak.Build());
}

void SampleGenerate(const fs::path& folder) {
    CSampleRoot root(folder);
    SampleWriteDatabase(root);
    SampleWriteTables(root);
    SampleWriteTextures(root);
    SampleWriteFont(root);
    SampleWriteTrees(root);
    SampleWriteMeshes(root);
    SampleWriteFigures(root);
    SampleWriteEffects(root);
    // Archives only what has been queued so far, so a writer that calls Pack has to run before
    // this.
    SampleWritePak(root);
    SampleWriteSound(root);
    SampleWriteScripts(root);
    SampleWriteMap(root);
    // Written last: a run that throws earlier leaves no stamp, and its partial output cannot pass
    // for complete.
    root.Write(sample::kStampFile, SampleStamp() + "\n");
}

// Literal concatenation, so KV2_SAMPLE_STAMP must be a string literal; the default gives
// "kv2-sample-data unversioned".
std::string SampleStamp() { return "kv2-sample-data " KV2_SAMPLE_STAMP; }

ESampleRun SampleRun(const fs::path& folder, std::string& message) {
    std::error_code error;
    const fs::path stamp = folder / sample::kStampFile;
    if (fs::exists(stamp, error)) {
        std::ifstream in(stamp, std::ios::binary);
        std::string line;
        std::getline(in, line);
        // getline has dropped the newline that SampleGenerate appended, so the texts compare
        // exactly.
        if (line == SampleStamp()) {
            message = "Sample data in " + folder.string() + " is up to date.";
            return ESampleRun::UP_TO_DATE;
        }
        // Our own earlier output: empty the folder and write it anew.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
    } else if (fs::exists(folder, error) && !fs::is_empty(folder, error)) {
        message = "Refusing to write sample data into " + folder.string() +
                  ": the folder is not empty and holds no sample-data stamp.";
        return ESampleRun::REFUSED;
    }
    SampleGenerate(folder);
    message = "Sample data written to " + folder.string() + ".";
    return ESampleRun::GENERATED;
}
