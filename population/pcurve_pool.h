// The pool of built population curves and the operations that reach a curve
// by handle (a name, or a name, a colon and a replacement count).
#pragma once

#include <memory>
#include <string>

#include "population/pcurve.h"
#include "store/typed_pool.h"

// The typed curve of a generic "PCURVE" object: "Unknown pcurve type"
// without a "Numbers" subtable, else a NumPCurve or SetObj's message.
std::unique_ptr<PCurve> CreatePCurve(const Object& obj, std::string& err);

// Observes the store for "PCURVE" objects; builds each curve on its first
// request and drops it when its object is stored again or deleted.
class PCurvePool final : public TypedPool<PCurve> {
public:
    static PCurvePool& Instance();

private:
    PCurvePool();
};

// The built curve, or null with "Err: PCurve object " + handle + " does not
// exist in the pool." (the handle as passed) or the build's message. The
// pointer stays valid until the object is stored again or deleted.
const PCurve* GetPCurve(const std::string& handle, std::string& err);
// out = N(x + h) - N(x), the persons aged between x and x + h (h may be +infinity).
bool Number(const std::string& handle, double x, double h, double& out, std::string& err);
// out = N(+infinity), the whole population with the not-stated persons.
bool TotalNumber(const std::string& handle, double& out, std::string& err);
// The build method's parameter table.
bool GetPCurveParamsTable(const std::string& handle, PropertyTable& table, std::string& err);
// The parameter table as one vector per parameter, in the table's order: the
// name as a String value, then its values.
bool GetPCurveParams(const std::string& handle, PropertyMatrix& out, std::string& err);
