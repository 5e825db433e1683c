// The SQL text of each schema version's migration step, compiled into the
// program from storage/schema/v1.sql ... v8.sql.
#pragma once

#include <string_view>

namespace ov::embedded {

std::string_view schema_v1() noexcept;
std::string_view schema_v2() noexcept;
std::string_view schema_v3() noexcept;
std::string_view schema_v4() noexcept;
std::string_view schema_v5() noexcept;
std::string_view schema_v6() noexcept;
std::string_view schema_v7() noexcept;
std::string_view schema_v8() noexcept;

}  // namespace ov::embedded
