/*
 * Answers questions about a migration curve given by its handle: survival fractions,
 * probabilities, ratios and rates over the ages x to x + n, averages over an age group, and the
 * probability rows behind a curve. The curve queries go through the pool, which builds a curve on
 * its first request, while the Read functions take the object from the store and need no built
 * curve. A function that fails returns false with a message in err.
 */
#include "migration/migration_queries.h"

#include "migration/grouped_prob.h"
#include "migration/migration_pool.h"
#include "store/text.h"
#include "store/parameter_table.h"

namespace {

// S(x) and SSF(x) through the curve of a handle.
bool CurveSF(const std::string& handle, double x, double& S, double& SSF, std::string& err) {
    const Migration* curve = GetMigration(handle, err);
    return curve != nullptr && curve->GetSF(x, S, SSF, err);
}

// The stored "MIGRATION" object of a handle, or null with the message.
const Object* StoredMigration(const std::string& handle, std::string& err) {
    const Object* obj = ObjectPool::Instance().Find(handle, "MIGRATION");
    if (obj == nullptr) err = "Migration object " + handle + " does not exist in the pool";
    return obj;
}

// The stored object of a handle with its "MigrationProbabilities" subtable.
const Object* StoredWithProbabilities(const std::string& handle, std::string& err) {
    const Object* obj = StoredMigration(handle, err);
    if (obj != nullptr && !obj->HasSubtable("MigrationProbabilities")) {
        err = "Migration object " + handle + " does not have a MigrationProbabilities subtable";
        return nullptr;
    }
    return obj;
}

using ObjectReader = bool (*)(const Object&, MigrationProbData&, std::optional<double>&, std::string&);

bool ReadStored(const Object& obj, ObjectReader read, MigrationProbData& data, double& openLifeExp,
                std::string& err) {
    // The rows go into local values first, so data and openLifeExp keep what they held when the
    // reader refuses the object.
    MigrationProbData record;
    std::optional<double> open;
    if (!read(obj, record, open, err)) return false;
    data = std::move(record);
    openLifeExp = open.value_or(0.0);
    return true;
}

}  // namespace

bool GetMigrationSF(const std::string& handle, double x, double& S, std::string& err) {
    double years = 0.0;
    return CurveSF(handle, x, S, years, err);
}

bool GetMigrationSFCurve(const std::string& handle, std::vector<double>& ages, std::vector<double>& S,
                         std::vector<double>& SSF, std::string& err) {
    const Migration* curve = GetMigration(handle, err);
    return curve != nullptr && curve->GetSFCurve(ages, S, SSF, err);
}

bool GetMigrationDestSF(const std::string& handle, const std::string& toPop, double x, double& G, std::string& err) {
    const Migration* curve = GetMigration(handle, err);
    return curve != nullptr && curve->GetDestSF(toPop, x, G, err);
}

bool GetMigrationParamsTable(const std::string& handle, PropertyTable& table, std::string& err) {
    const Migration* curve = GetMigration(handle, err);
    return curve != nullptr && curve->GetParametersTable(table, err);
}

bool GetMigrationParams(const std::string& handle, PropertyMatrix& out, std::string& err) {
    PropertyTable table;
    if (!GetMigrationParamsTable(handle, table, err)) return false;
    out = LabelledColumns(table);
    return true;
}

bool MigrationProb(const std::string& handle, double x, double n, double& out, std::string& err) {
    // Answered before the lookup, so an interval of no length gives 0 even for an unknown handle
    // or an age where nobody is left.
    if (n == 0.0) {
        out = 0.0;
        return true;
    }
    double s1 = 0.0, s2 = 0.0;
    if (!GetMigrationSF(handle, x, s1, err) || !GetMigrationSF(handle, x + n, s2, err)) return false;
    if (s1 == 0.0) {
        err = "Zero survival fraction in MigrationProb for migration curve " + handle;
        return false;
    }
    // The share of those still there at x who leave by x + n. With S = 0.9 at x and 0.72 at x + n
    // it is 1 - 0.8 = 0.2.
    out = 1.0 - s2 / s1;
    return true;
}

bool MigrationProbToPop(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                        std::string& err) {
    if (n == 0.0) {
        out = 0.0;
        return true;
    }
    double s1 = 0.0, g1 = 0.0, g2 = 0.0;
    if (!GetMigrationSF(handle, x, s1, err) || !GetMigrationDestSF(handle, toPop, x, g1, err) ||
        !GetMigrationDestSF(handle, toPop, x + n, g2, err)) {
        return false;
    }
    if (s1 == 0.0) {
        err = "Zero survival fraction in MigrationProb for migration curve " + handle;
        return false;
    }
    // The loss of the toPop part is divided by everyone left at x, not by g1: with s1 = 0.8, g1 =
    // 0.5 and g2 = 0.3 the result is 0.2 / 0.8 = 0.25.
    out = (g1 - g2) / s1;
    return true;
}

bool MigrationRatio(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                    std::string& err) {
    if (IsBlank(toPop)) {
        err = "Err: ToPop is blank in MigrationRatio";
        return false;
    }
    if (n == 0.0) {
        out = 0.0;
        return true;
    }
    double s1 = 0.0, s2 = 0.0, g1 = 0.0, g2 = 0.0;
    if (!GetMigrationSF(handle, x, s1, err) || !GetMigrationSF(handle, x + n, s2, err) ||
        !GetMigrationDestSF(handle, toPop, x, g1, err) || !GetMigrationDestSF(handle, toPop, x + n, g2, err)) {
        return false;
    }
    // The order of these cases matters. When all four values are 0 the ratio is 0, and this test
    // has to come before the next one, which would give 1.
    if (g1 == 0.0 && g2 == 0.0) {
        out = 0.0;
    } else if (g1 == s1 && g2 == s2) {
        // toPop holds the whole curve at both ages, so it takes all migration; the exact 1 also
        // covers an interval in which S does not fall.
        out = 1.0;
    } else if (s1 == s2) {
        out = 0.0;  // nobody migrates in the interval
    } else {
        // The share of the migrants in the interval who go to toPop: with s1 = 0.8, s2 = 0.6, g1 =
        // 0.5 and g2 = 0.35 it is 0.15 / 0.2 = 0.75.
        out = (g1 - g2) / (s1 - s2);
    }
    return true;
}

bool MigrationRate(const std::string& handle, double x, double n, double& out, std::string& err) {
    if (n == 0.0) {
        out = 0.0;
        return true;
    }
    double s1 = 0.0, t1 = 0.0, s2 = 0.0, t2 = 0.0;
    if (!CurveSF(handle, x, s1, t1, err) || !CurveSF(handle, x + n, s2, t2, err)) return false;
    // Leavers per person-year lived in the interval: a fall of 0.18 over 0.8 person-years gives
    // 0.225. When no person-years are added the rate is set to 0, which avoids a division by zero.
    out = t2 == t1 ? 0.0 : (s1 - s2) / (t2 - t1);
    return true;
}

bool MigrationRateToPop(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                        std::string& err) {
    if (n == 0.0) {
        out = 0.0;
        return true;
    }
    const Migration* curve = GetMigration(handle, err);
    if (curve == nullptr) return false;
    double s1 = 0.0, t1 = 0.0, s2 = 0.0, t2 = 0.0, g1 = 0.0, g2 = 0.0;
    if (!curve->GetSF(x, s1, t1, err) || !curve->GetSF(x + n, s2, t2, err) ||
        !curve->GetDestSF(toPop, x, g1, err) || !curve->GetDestSF(toPop, x + n, g2, err)) {
        return false;
    }
    out = t2 == t1 ? 0.0 : (g1 - g2) / (t2 - t1);
    return true;
}

bool GroupedProb(const std::string& handle, const std::string& pcurve, double x0, double d, double w, double& out,
                 std::string& err) {
    // Gives the probability of leaving within d years at one exact age a, for AverageOverGroup to
    // call. MigrationProb refuses an age where S is 0, while this returns a value there.
    const AgeProbability probability = [&](double a, double& p, std::string& message) {
        double s = 0.0, sEnd = 0.0;
        if (!GetMigrationSF(handle, a, s, message) || !GetMigrationSF(handle, a + d, sEnd, message)) return false;
        // Nobody is left at a who has not migrated: the limit of the ratio.
        p = s == 0.0 ? 1.0 : 1.0 - sEnd / s;
        return true;
    };
    return AverageOverGroup(pcurve, x0, w, probability, out, err);
}

bool GroupedProb(const std::string& handle, const std::string& toPop, const std::string& pcurve, double x0,
                 double d, double w, double& out, std::string& err) {
    // Works like MigrationProbToPop with d for n, except that an age with S = 0 gives a value
    // instead of a failure.
    const AgeProbability probability = [&](double a, double& p, std::string& message) {
        double s = 0.0, g = 0.0, gEnd = 0.0;
        if (!GetMigrationSF(handle, a, s, message) || !GetMigrationDestSF(handle, toPop, a, g, message) ||
            !GetMigrationDestSF(handle, toPop, a + d, gEnd, message)) {
            return false;
        }
        // With nobody left at a there is nobody to leave for toPop either.
        p = s == 0.0 ? 0.0 : (g - gEnd) / s;
        return true;
    };
    return AverageOverGroup(pcurve, x0, w, probability, out, err);
}

bool ReadMigrationProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                                std::string& err) {
    const Object* obj = StoredMigration(handle, err);
    // The presence of the table is not tested here, because the reader reports a missing one
    // itself.
    return obj != nullptr && ReadStored(*obj, &AsmpMigration::ReadMigrationProbabilities, data, openLifeExp, err);
}

bool ReadAgeProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                          std::string& err) {
    const Object* obj = StoredWithProbabilities(handle, err);
    // Reads the Age form by name, without the choice between forms that ReadMigrationProbabilities
    // makes; the table is known to exist by now.
    return obj != nullptr && ReadStored(*obj, &AsmpMigration::ReadAgeProbabilities, data, openLifeExp, err);
}

bool ReadIntervalProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                               std::string& err) {
    const Object* obj = StoredWithProbabilities(handle, err);
    return obj != nullptr && ReadStored(*obj, &AsmpMigration::ReadIntervalProbabilities, data, openLifeExp, err);
}
