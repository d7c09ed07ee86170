#pragma once

#include <optional>
#include <string>
#include <vector>

// Takes files (".tak") written as text from their description, so tests and fuzz seeds can also make files
// the editor never writes: missing elements or attributes, odd types, extra children.
struct TestTakKeyFrame {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float time = 0.0f;
    float fieldOfView = 0.8f;
    std::optional<float> upDegrees;  // no "UpVector" child when empty
    // Leave out a child ("Position", "Time", "FoV"; "all" for every one) or one attribute ("Position.x",
    // "FoV.Value", ...).
    std::string dropChild;
    std::string dropAttribute;
};

struct TestTakTrack {
    std::optional<int> type = 0;
    std::optional<int> resolution;
    std::optional<int> acceleration;
    std::optional<std::string> scriptTag;
    std::optional<int> relRotation = 0;
    std::vector<TestTakKeyFrame> keys;
};

struct TestTakFile {
    std::string name = "take";
    std::optional<TestTakTrack> source = TestTakTrack{};
    std::optional<TestTakTrack> target = TestTakTrack{};
    bool withTake = true;

    // The document text: "Takes" > "Take" > "SourceTrack", "TargetTrack" > "KeyFrame" > four children;
    // floats with eight decimals.
    std::string Text() const;
};
