/*
 * Checks that a generated texture shader either builds and gets a handle, or fails and explains
 * itself in a message box. A small stub class supplies variant 0 in one of three states, and
 * CreateShader pulls the code from it through the virtual getters. The recorder answers each box
 * with Ignore and keeps its text, which the test then searches for the source file, the function,
 * the class and the reason.
 */
#include <gtest/gtest.h>

#include <string>

#include "DspShaderManager.h"
#include "DspShaderTestKit.h"
#include "DspTextureShader.h"
#include "TestMessageBox.h"

namespace {
// A texture-shader class whose variant 0 is missing, lacks its function, or is fine.
class CheckerTextureShader : public CDspGeneratedTextureShader {
public:
    enum class Code { Missing, NoFunction, Good };
    explicit CheckerTextureShader(Code code) : CDspGeneratedTextureShader(1), m_Code(code) {}
    bool GetVariantDesc(std::uint32_t, SDspShaderVariantDesc&) const override { return false; }
    const std::vector<std::int32_t>* GetVariantRegisterMap(std::uint32_t) const override { return nullptr; }
    bool GetTextureShaderCode(std::uint32_t, SDspTextureShaderCode& out) const override {
        if (m_Code == Code::Missing) return false;
        // NoFunction also returns true but leaves out.function unset, so the failure comes later
        // than for Missing and carries a different reason.
        if (m_Code == Code::Good)
            out.function = [](const gpu::TexelFillInput&, const SDspTextureShaderConstants&, float rgba[4]) {
                rgba[0] = rgba[1] = rgba[2] = rgba[3] = 1.0f;
            };
        return true;
    }

private:
    Code m_Code;
};
}  // namespace

TEST(DspTextureShaderClass, AFailedBuildNamesTheClassAndWhy) {
    CTestRecordingDisplay display(0x300, 0x300);
    const struct {
        CheckerTextureShader::Code code;
        const char* why;
    } cases[] = {
        {CheckerTextureShader::Code::Missing, "the class has no code for variant 0"},
        {CheckerTextureShader::Code::NoFunction, "Failed to create Texture Shader"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
        CheckerTextureShader shader(c.code);
        EXPECT_FALSE(shader.CreateShader());
        EXPECT_EQ(shader.GetHandle(), -1);
        // Must be an ASSERT, because back() on an empty list is undefined.
        ASSERT_FALSE(boxes.Requests().empty());
        const std::string& report = boxes.Requests().back().text;
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(report.rfind(".\\DspGeneratedShader.cpp\n[", 0), 0u) << report;
        EXPECT_NE(report.find("CDspGeneratedTextureShader::CreateShader"), std::string::npos) << report;
        EXPECT_NE(report.find("CheckerTextureShader"), std::string::npos) << report;
        EXPECT_NE(report.find(c.why), std::string::npos) << report;
    }
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    CheckerTextureShader good(CheckerTextureShader::Code::Good);
    EXPECT_TRUE(good.CreateShader());
    EXPECT_GE(good.GetHandle(), 0);
    EXPECT_TRUE(boxes.Requests().empty());
}
