// The computations behind the migration worksheet functions, and the
// operations by which other migration code reaches a curve or the data of a
// migration object by handle. Every operation returns false with one message
// on failure and then leaves its outputs unwritten.
//
// x is an age and n an age interval in years; S(x) is the survival fraction
// of the curve, SSF(x) the person-years lived from 0 to x, and G(x), for a
// list of destination population codes toPop, the part of S(x) that will
// leave for those destinations.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "migration/migration_build_method.h"
#include "store/object.h"

// 1 - S(x + n) / S(x); 0 for n = 0 without reading the curve. S(x) = 0 fails
// with "Zero survival fraction in MigrationProb for migration curve " + handle.
bool MigrationProb(const std::string& handle, double x, double n, double& out, std::string& err);
// (G(x) - G(x + n)) / S(x), the probability of migrating to toPop; 0 for n = 0.
bool MigrationProbToPop(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                        std::string& err);
// The share of the migrants of [x, x + n) who go to toPop: 0 when G is 0 at
// both ends, 1 when G equals S at both ends, 0 when nobody migrates (S equal
// at both ends), else (G(x) - G(x + n)) / (S(x) - S(x + n)); 0 for n = 0. A
// blank toPop fails with "Err: ToPop is blank in MigrationRatio".
bool MigrationRatio(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                    std::string& err);
// (S(x) - S(x + n)) / (SSF(x + n) - SSF(x)), the central migration rate; 0
// for n = 0 and for an interval without person-years.
bool MigrationRate(const std::string& handle, double x, double n, double& out, std::string& err);
// As MigrationRate with G(x) - G(x + n) as numerator.
bool MigrationRateToPop(const std::string& handle, const std::string& toPop, double x, double n, double& out,
                        std::string& err);
bool GetMigrationSF(const std::string& handle, double x, double& S, std::string& err);
// The curve at its own ages (Migration::GetSFCurve).
bool GetMigrationSFCurve(const std::string& handle, std::vector<double>& ages, std::vector<double>& S,
                         std::vector<double>& SSF, std::string& err);
bool GetMigrationDestSF(const std::string& handle, const std::string& toPop, double x, double& G, std::string& err);
// The build method's parameter table.
bool GetMigrationParamsTable(const std::string& handle, PropertyTable& table, std::string& err);
// The parameter table as one vector per parameter, in the table's order: the
// name as a String value, then its values.
bool GetMigrationParams(const std::string& handle, PropertyMatrix& out, std::string& err);

// The probability that a person aged between x0 and x0 + w at the start of a
// period of d years migrates within it, averaged over single ages with the
// numbers of the population curve pcurve: under the curve of a migration
// handle, and, with toPop, the probability of migrating to toPop.
bool GroupedProb(const std::string& handle, const std::string& pcurve, double x0, double d, double w, double& out,
                 std::string& err);
bool GroupedProb(const std::string& handle, const std::string& toPop, const std::string& pcurve, double x0,
                 double d, double w, double& out, std::string& err);

// The "MigrationProbabilities" table of the stored "MIGRATION" object of a
// handle, read as the curve reads it (AsmpMigration), with its usable
// "OpenLifeExp" (0 when the object gives none). "Migration object " + handle
// + " does not exist in the pool" when the store holds no such object.
bool ReadMigrationProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                                std::string& err);
// The two forms by handle; both also fail with "Migration object " + handle +
// " does not have a MigrationProbabilities subtable".
bool ReadAgeProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                          std::string& err);
bool ReadIntervalProbabilities(const std::string& handle, MigrationProbData& data, double& openLifeExp,
                               std::string& err);
