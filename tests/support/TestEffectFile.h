#pragma once

#include <string>
#include <utility>
#include <vector>

// An XML element of an effect description as the tests and fuzz seeds write it: tag, attributes in the order
// given, children.
struct TestFxXml {
    std::string tag;
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<TestFxXml> children;
};

using TestFxAttributes = std::vector<std::pair<std::string, std::string>>;

// The file's text: each top-level element in turn (the reader takes the first); values are escaped.
std::string TestWriteEffectFile(const std::vector<TestFxXml>& topLevel);

// An "Element" of the type, its "Link" first (unless `linkFirst` is false, when it comes after the children).
TestFxXml TestFxElement(const std::string& type, TestFxAttributes attributes, TestFxAttributes link = {},
                        std::vector<TestFxXml> children = {}, bool linkFirst = true);
// A "Track" of a float parameter; "dim", "mode" and "length" only when not empty.
TestFxXml TestFxTrack(const std::string& type, const std::vector<std::pair<float, float>>& entries,
                      const std::string& dim = "", const std::string& mode = "", const std::string& length = "");
// A "Track" of a three-component parameter.
TestFxXml TestFxVectorTrack(const std::string& type,
                            const std::vector<std::pair<float, std::vector<float>>>& entries,
                            const std::string& dim = "", const std::string& mode = "");
