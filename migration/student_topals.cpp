/*
 * Registers a TOPALS variant whose constructor replaces the five knots set by the base with eight.
 */
#include "migration/topals.h"

StudentTopalsMigrationBuildMethod::StudentTopalsMigrationBuildMethod() : TopalsMigrationBuildMethod("STUDENT_TOPALS") {
    std::string ignored;
    SetKnots("0.0|15.0|17.0|18.0|19.0|25.0|60.0|90.0", ignored);
}

namespace {
const bool kRegistered = RegisterMigrationBuildMethod<StudentTopalsMigrationBuildMethod>("STUDENT_TOPALS");
}  // namespace
