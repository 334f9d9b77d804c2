// The pool of built migration curves, reached by handle (a name, or a name,
// a colon and a replacement count).
#pragma once

#include <memory>
#include <string>

#include "migration/migration_curve.h"
#include "store/typed_pool.h"

// The typed curve of a generic "MIGRATION" object, the first data subtable
// present choosing the class: "Parameters" (ParamMigration),
// "MigrationProbabilities" (AsmpMigration),
// "GroupedProbabilities" (AgmpMigration); none gives "Unknown migration
// type". Null with SetObj's message when the build fails.
std::unique_ptr<Migration> CreateMigration(const Object& obj, std::string& err);

// Observes the store for "MIGRATION" objects; builds each curve on its first
// request and drops it when its object is stored again or deleted.
class MigrationPool final : public TypedPool<Migration> {
public:
    static MigrationPool& Instance();

private:
    MigrationPool();
};

// The built curve, or null with "Err: Migration object " + handle + " does
// not exist in the pool." (the handle as passed) or the build's message. The
// pointer stays valid until the object is stored again or deleted.
const Migration* GetMigration(const std::string& handle, std::string& err);
