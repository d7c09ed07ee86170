/*
 * Builds the game setup record in memory, then writes it behind the movie file's header in one go;
 * all the work happens in the recorder's constructor.
 */
#include "LogMovieRecorder.h"

#include <stdexcept>

#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamException.h"
#include "FsFileOutput.h"
#include "GdPlayerServices.h"

void CLogStartRecord::Save(CBaseStreamOutput& out) const {
    out << A << B << C << D << E << F << G;
    Relations.Save(out);
    for (const CLogStartRecordPlayer& player : Players) {
        // The relations and any earlier players are already in the stream when this throws, so the
        // caller must discard that output.
        if (!player.RPGData) throw std::invalid_argument("CLogStartRecord::Save: player without RPG data");
        player.RPGData->Save(out);
        out << player.Name << player.Value;
        for (uint8_t byte : player.Bytes) out << byte;
        out << player.Text;
    }
}

CLogMovieRecorder::CLogMovieRecorder(const CLogMovieSettings& settings)
    : m_Settings(settings), m_FileName(settings.FileName) {
    if (!settings.Setup) throw std::invalid_argument("CLogMovieRecorder: no game setup record");
    // The setup goes through memory first: its size precedes it.
    CBaseMemoryStreamOutput setup;
    // Saving before the file is opened means a player without RPG data throws while an existing
    // movie file is still untouched.
    settings.Setup->Save(setup);
    try {
        CFsFileOutput file(m_FileName, settings.OpenMode != 0);
        // Three raw bytes, without a length or a terminating zero.
        file.Write("PMV", 3);
        file << kVersion << kFormatTag << settings.Text << setup.GetSize();
        if (setup.GetSize() != 0) file.Write(setup.GetData(), setup.GetSize());
    } catch (const CBaseStreamException&) {
        throw std::runtime_error("CLogMovieRecorder::Constructor: Fileerror: (" + m_FileName + ")");
    }
}
