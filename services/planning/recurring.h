// Recurring items in one include: their input and creation, occurrences,
// views and list, and the confirming and auto-posting of due dates.
#pragma once

#include "services/planning/occurrences.h"
#include "services/planning/recurring_input.h"
#include "services/planning/recurring_post.h"
#include "services/planning/recurring_views.h"
