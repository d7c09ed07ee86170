#pragma once

class CResModelList;

// Root of the unit, building, object and resource records: each hands out its list of visual models.
class CResBase {
public:
    virtual ~CResBase() = default;
    virtual const CResModelList& GetModelList() const = 0;

protected:
    CResBase() = default;
    CResBase(const CResBase&) = default;
    CResBase& operator=(const CResBase&) = default;
    CResBase(CResBase&&) noexcept = default;
    CResBase& operator=(CResBase&&) noexcept = default;
};
