#pragma once

// One key of a timeline layer: a frame and the key's position in its layer's list when it was inserted.
// The client creates keys and hands them to a layer, which owns them from then on.
class CTMLTimelineKey {
public:
    CTMLTimelineKey() = default;
    explicit CTMLTimelineKey(int frame) : m_iFrame(frame) {}
    virtual ~CTMLTimelineKey();

    // Copies the frame (not the index).
    virtual void CopyFrom(const CTMLTimelineKey& other);
    virtual int GetFrame() const;
    virtual void SetFrame(int frame);

    int GetIndex() const { return m_iIndex; }
    void SetIndex(int index) { m_iIndex = index; }

private:
    int m_iFrame = 0;
    int m_iIndex = 0;
};

// A key with a value; the sequence editor keeps the key time in seconds there.
class CTMLTimelineValueKey : public CTMLTimelineKey {
public:
    CTMLTimelineValueKey() = default;
    CTMLTimelineValueKey(int frame, float value) : CTMLTimelineKey(frame), m_fValue(value) {}

    // Copies frame and, from another value key, the value.
    void CopyFrom(const CTMLTimelineKey& other) override;

    float GetValue() const { return m_fValue; }
    void SetValue(float value) { m_fValue = value; }

private:
    float m_fValue = 0.0f;
};
