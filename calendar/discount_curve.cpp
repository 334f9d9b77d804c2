/*
 * Builds a discount curve from a table of nodes and answers queries from it. SetObj reads the
 * nodes and hands them to a build method created by name; the queries then go to that method, so a
 * successful SetObj has to come before them.
 */
#include "calendar/calendar.h"
#include "calendar/curve_internal.h"

bool DiscountCurve::SetObj(const Object& object, std::string& err) {
    // The order matters: the object is passed to the first call alone, and ReadDiscountFactors
    // then works on m_Object.
    if (!ReadCommonProperties(object, err) || !ReadDiscountFactors(err)) return false;
    std::string method;
    if (!ReadBuildMethodName(method, err)) return false;
    // Held locally until the build has succeeded, so a method that is unknown or fails to build
    // never becomes the curve's method.
    std::unique_ptr<CurveBuildMethod> built = CreateBuildMethod(method, "DiscountCurve::SetObj - Unknown BuildMethod ", err);
    if (!built || !built->BuildFromDiscountFactors(m_Times, m_Factors, err)) return false;
    m_BuildMethod = std::move(built);
    return true;
}

// The node times and factors in the order of the table's rows: times read
// as they are, or the times of dates.
bool DiscountCurve::ReadDiscountFactors(std::string& err) {
    const std::string& name = Name();
    const PropertyTable* table = m_Object.m_Subtables.Find("DiscountFactors");
    if (table == nullptr) {
        err = "Curve " + name + " has no DiscountFactors table";
        return false;
    }
    const PropertyVector* factors = table->Find("DiscountFactor");
    if (factors == nullptr) {
        err = "Curve " + name + " has no DiscountFactor column in DiscountFactors table.";
        return false;
    }
    const PropertyVector* dates = table->Find("Date");
    const PropertyVector* times = table->Find("Time");
    if (dates != nullptr && times != nullptr) {
        err = "Curve " + name + " cannot have both a Date and a Time column in the DiscountFactors table.";
        return false;
    }
    if (dates == nullptr && times == nullptr) {
        err = "Curve " + name + " has neither a Date nor a Time column in the DiscountFactors table.";
        return false;
    }
    // The two checks above leave exactly one of the columns present.
    const PropertyVector& when = dates != nullptr ? *dates : *times;
    // Row i of both columns makes one node, so unequal lengths would leave a time without a factor
    // or a factor without a time.
    if (when.size() != factors->size()) {
        err = "DiscountFactor and Date or Time column must have the same size";
        return false;
    }
    // Sized beforehand because the cells are written in place by index.
    m_Times.assign(when.size(), 0);
    m_Factors.assign(when.size(), 0);
    for (std::size_t i = 0; i < when.size(); ++i) {
        if (!NumberCell(*factors, i, "DiscountFactor", "DiscountFactors", name, m_Factors[i], err)) return false;
        if (times != nullptr) {
            if (!NumberCell(*times, i, "Time", "DiscountFactors", name, m_Times[i], err)) return false;
            continue;
        }
        double date = 0;
        // A date takes two steps, first to its fixed day and then to the curve's time.
        if (!PropertyValueToDate(when[i], date, err) || !TimeOfDate(date, m_Times[i], err)) return false;
    }
    return true;
}

bool DiscountCurve::FactorAtTime(double time, double& out, std::string& err) const {
    return m_BuildMethod->DiscountFactor(time, out, err);
}

bool DiscountCurve::GetDFCurve(std::vector<double>& times, std::vector<double>& factors, std::string& err) const {
    // The factors returned are what the build method gives at the node times, not the m_Factors
    // read from the table. They are gathered here so that the caller's vectors change only when
    // every node has succeeded.
    std::vector<double> at(m_Times.size());
    for (std::size_t i = 0; i < m_Times.size(); ++i) {
        double factor = 0;
        if (!m_BuildMethod->DiscountFactor(m_Times[i], factor, err) || !AcceptFactor(m_Times[i], factor, at[i], err)) {
            return false;
        }
    }
    times = m_Times;
    factors = std::move(at);
    return true;
}

bool DiscountCurve::GetParametersTable(PropertyTable& table, std::string& err) const {
    return m_BuildMethod->GetParametersTable(table, err);
}
