/*
 * Turns stored "MIGRATION" objects into built curves and hands them out by handle. GetMigration
 * asks the one shared pool, which uses CreateMigration to build a curve, and the traits given to
 * the pool supply its messages for handles and names it cannot find.
 */
#include "migration/migration_pool.h"

std::unique_ptr<Migration> CreateMigration(const Object& obj, std::string& err) {
    std::unique_ptr<Migration> curve;
    if (obj.HasSubtable("Parameters")) {
        curve = std::make_unique<ParamMigration>();
    } else if (obj.HasSubtable("MigrationProbabilities")) {
        curve = std::make_unique<AsmpMigration>();
    } else if (obj.HasSubtable("GroupedProbabilities")) {
        curve = std::make_unique<AgmpMigration>();
    } else {
        err = "Unknown migration type";
        return nullptr;
    }
    // SetObj runs before the curve is handed out, so a failed build destroys the half-built curve
    // here and the caller gets null and SetObj's message.
    if (!curve->SetObj(obj, err)) return nullptr;
    return curve;
}

MigrationPool& MigrationPool::Instance() {
    static MigrationPool pool;
    return pool;
}

MigrationPool::MigrationPool()
    : TypedPool<Migration>(Traits{
          .type = "MIGRATION",
          .build = CreateMigration,
          .absentHandle =
              [](const std::string& handle) {
                  return "Err: Migration object " + handle + " does not exist in the pool.";
              },
          .unknownName =
              [](const std::string& name) { return "Err: " + name + " does not exist in the migration pool"; },
          .notStored = {},
          .reentered = {},
          .changedDuringBuild = {},
      }) {}

const Migration* GetMigration(const std::string& handle, std::string& err) {
    return MigrationPool::Instance().Find(handle, err);
}
