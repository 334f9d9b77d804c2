/*
 * Does the work around a penalised fit: reads the extra info into the settings, checks the age
 * range, finds the exposures, and afterwards frees the basis and tabulates the parameters.
 * ReadPTopalsExtraInfo comes first in a build, since later steps use the settings it fills. The
 * caller passes in the highest criterion code and the check on the difference order, so those two
 * rules are not fixed here.
 */
#include "mortality/ptopals_frame.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numeric/penalized_scoring.h"
#include "mortality/population_counts.h"
#include "store/text.h"

// Case does not matter, and an unknown name leaves the settings as they were.
bool SetPTopalsInfoType(const std::string& text, int highest, PTopalsSettings& settings, std::string& err) {
    const int type = CriterionCode(ToUpper(text), highest);
    if (type < 0) {
        err = "Unknown InfoType: " + text;
        return false;
    }
    settings.infoType = type;
    return true;
}

bool ReadPTopalsExtraInfo(const std::vector<PropertyValue>& elements, int highest, const NumberCheck& order,
                          PTopalsSettings& settings, std::string& err) {
    PTopalsSettings& s = settings;
    // MAXAGE, MINAGE and KNOTSPACING switch back to spaced breakpoints and KNOTS switches to its
    // list, so whichever is handled last decides.
    const auto automatic = [&s] { s.knotsGiven = false; };
    // A number is stored as it is, and a negative one asks for the automatic choice. A criterion
    // name does two things: "AIC" selects that criterion and sets the penalty to -1.
    const auto penalty = [&s, highest](const std::string& value, std::string& e) {
        double x = 0.0;
        if (ParseDouble(value, x)) {
            s.penalty = x;
            return true;
        }
        const int type = CriterionCode(ToUpper(value), highest);
        if (type < 0) {
            e = "Problem parsing value of Penalty extra info element :" + value;
            return false;
        }
        s.infoType = type;
        s.penalty = -1.0;
        return true;
    };
    const auto knots = [&s](const std::string& value, std::string& e) {
        if (!ParseKnotList(value, s.knots, e)) return false;
        s.knotsGiven = true;
        // The last knot becomes MaxAge in whole years, so 100.5 gives 100. The clamp precedes the
        // cast because converting a double outside the range of int is undefined;
        // CheckPTopalsMaxAge refuses the extremes later.
        const double last = std::trunc(s.knots.back());
        s.maxAge = static_cast<int>(std::clamp(last, double{std::numeric_limits<int>::min()},
                                               double{std::numeric_limits<int>::max()}));
        return true;
    };
    const auto infoType = [&s, highest](const std::string& value, std::string& e) {
        return SetPTopalsInfoType(value, highest, s, e);
    };
    return ExtraInfoReader()
        .Position(HandleOrNumber(s.population, {Above(0.0, "Flat population must be positive")}))
        .Position(HandleOrNumber(s.standard, {Above(0.0, "Flat standard must be positive")}))
        .Key("MAXAGE", AndThen(WholeNumber(s.maxAge, {AtLeast(0.0, "MaxAge < 0")}, ValueNotANumber("MaxAge")),
                               automatic))
        .Key("MINAGE", AndThen(WholeNumber(s.minAge, {AtLeast(0.0, "MinAge < 0")}, ValueNotANumber("MinAge")),
                               automatic))
        .Key("DEGREE", WholeNumber(s.degree,
                                   {AtLeast(0.0, ThenValue("BSpline degree less than zero: ")),
                                    AtMost(kPTopalsMaxDegree, ThenValue("Err: BSpline degree above 20: "))},
                                   ValueNotANumber("Degree")))
        .Key("ORDER", WholeNumber(s.order, {order}, ValueNotANumber("Order")))
        .Key("PENALTY", Text(penalty))
        .Key("KNOTSPACING", AndThen(Number(s.knotSpacing, {Above(0.0, ThenValue("Non-positive knot spacing: "))},
                                           ValueNotANumber("KnotSpacing")),
                                    automatic))
        .Key("KNOTS", Text(knots))
        .Key("INFOTYPE", Text(infoType))
        .Key("MAXITS", WholeNumber(s.maxIts,
                                   {AtLeast(1.0, ThenValue("Non-positive MaxIts: ")),
                                    AtMost(kPTopalsMaxIterations, ThenValue("Err: MaxIts above 100: "))},
                                   ValueNotANumber("MaxIts")))
        .Read(elements, err);
}

bool CheckPTopalsMaxAge(int maxAge, std::string& err) {
    if (maxAge > kPTopalsMaxFittedAge) {
        err = "Err: PTOPALS: MaxAge " + std::to_string(maxAge) + " is above " + std::to_string(kPTopalsMaxFittedAge) +
              ", the highest age it fits.";
        return false;
    }
    // MaxAge can come from the last knot as well, which the check on the MAXAGE key does not see.
    if (maxAge < 0) {
        err = "MaxAge < 0";
        return false;
    }
    return true;
}

bool PTopalsExposures(const HandleOrNumberValue& population, const std::vector<double>& x,
                      const std::vector<double>& xend, std::vector<double>& exposure, std::string& err) {
    // A flat population gives each interval the same count, whatever its width. For a handle this
    // only sizes the vector, and the loop fills each entry; an open interval passes an infinite h.
    exposure.assign(x.size(), population.number);
    if (population.isNumber) return true;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (!PersonsBetween(population.handle, x[i], xend[i] - x[i], exposure[i], err)) return false;
    }
    return true;
}

void ReleaseBasisRows(WholeAgeBasis& basis) {
    // The breakpoints stay, as PTopalsParametersTable still lists them after the build.
    basis.rows.clear();
    basis.penalty.clear();
}

void PTopalsParametersTable(const PTopalsSettings& settings, const WholeAgeBasis& basis, PropertyTable& table) {
    table.Clear();
    table.At("Penalty") = {PropertyValue(settings.penalty)};
    table.At("Order") = {PropertyValue(settings.order)};
    table.At("Degree") = {PropertyValue(settings.degree)};
    if (!basis.breakpoints.empty()) FromDoubleVector(table.At("Knots"), basis.breakpoints);
}
