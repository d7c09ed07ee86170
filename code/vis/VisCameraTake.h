#pragma once

#include <memory>
#include <string>

#include "VisCameraTrack.h"

// One take of a cutscene: the source track (where the camera is) and the target track (where it looks), saved
// as one ".tak" XML file named by the take. A new take has an empty name and two fixed-position tracks.
// Owns both tracks. GUI thread only.
class CVisCameraTake {
public:
    CVisCameraTake();
    ~CVisCameraTake();
    CVisCameraTake(const CVisCameraTake&) = delete;
    CVisCameraTake& operator=(const CVisCameraTake&) = delete;

    // A new track of the type code (0 fixed position, 1 interpolated, 2 jump cut, 3 script tag); null for
    // any other code.
    static std::unique_ptr<CVisCameraTrack> CreateTrack(int type);

    // The new track takes over the old one's keys (positions as stored, times, fields of view, rolls), then
    // its tag and relative rotation; the old track is destroyed. A null track changes nothing.
    void SetSourceTrack(std::unique_ptr<CVisCameraTrack> track);
    void SetTargetTrack(std::unique_ptr<CVisCameraTrack> track);
    // The same with a new track of the type; returns the take's track afterwards (the old one for a type
    // outside 0-3).
    CVisCameraTrack* SetSourceTrackType(int type);
    CVisCameraTrack* SetTargetTrackType(int type);

    CVisCameraTrack* GetSourceTrack() const { return m_SourceTrack.get(); }
    CVisCameraTrack* GetTargetTrack() const { return m_TargetTrack.get(); }
    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }

    // Writes folder + name + ".tak" (the folder ends with "/"). Throws the file system's CFsException when
    // the file cannot be written.
    void SaveToFile(const std::string& folder, const std::string& name);
    // Reads the tracks of a takes file. Throws std::runtime_error naming the file and what is missing or
    // wrong (the document's own read errors pass through); the take is changed only when the whole file was
    // read. The name is left as it is.
    void LoadFromFile(const std::string& path);

private:
    std::string m_Name;
    std::unique_ptr<CVisCameraTrack> m_SourceTrack;
    std::unique_ptr<CVisCameraTrack> m_TargetTrack;

    static void ReplaceTrack(std::unique_ptr<CVisCameraTrack>& slot, std::unique_ptr<CVisCameraTrack> track);
};
