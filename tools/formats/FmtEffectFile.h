#pragma once

#include <string>
#include <utility>
#include <vector>

#include "FmtXmlFile.h"

// Effect descriptions and their sound descriptions, written from the format description: a root element (its
// name is not read; "Effect" by custom) with "Element", "Static", "Track" and "Test" children. Write the file
// with FmtWriteXmlFile.

// An "Element" of the type, its "Link" first (unless `linkFirst` is false, when it comes after the children).
FmtXmlElement FmtFxElement(const std::string& type, FmtXmlAttributes attributes, FmtXmlAttributes link = {},
                           std::vector<FmtXmlElement> children = {}, bool linkFirst = true);
// A "Track" of a float parameter; "dim", "mode" and "length" only when not empty.
FmtXmlElement FmtFxTrack(const std::string& type, const std::vector<std::pair<float, float>>& entries,
                         const std::string& dim = "", const std::string& mode = "",
                         const std::string& length = "");
// A "Track" of a three-component parameter.
FmtXmlElement FmtFxVectorTrack(const std::string& type,
                               const std::vector<std::pair<float, std::vector<float>>>& entries,
                               const std::string& dim = "", const std::string& mode = "",
                               const std::string& length = "");
// A "Static" of a one-value parameter (a number or, for "SoundFilename", a path).
FmtXmlElement FmtFxStatic(const std::string& type, const std::string& value);

// A sound description: "fxSoundSet" holding one "variant" per (weight, sound file), in order.
std::string FmtWriteFxSoundSet(const std::vector<std::pair<int, std::string>>& variants);
