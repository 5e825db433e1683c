-- Şema sürümü 5 (Aşama 6): tekrarlayan gelir ve giderler, bütçe, kart dönem geçmişi

-- Tekrarlayan kalem bir plandır: gerçekleşmesi onaylanana ya da kaydedilene kadar hiçbir bakiyede sayılmaz.
CREATE TABLE recurring_items (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    income INTEGER NOT NULL CHECK (income IN (0, 1)),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    amount INTEGER NOT NULL CHECK (amount > 0),
    category_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    unit TEXT NOT NULL CHECK (unit IN ('DAY', 'WEEK', 'MONTH', 'YEAR')),
    every INTEGER NOT NULL CHECK (every BETWEEN 1 AND 366),
    anchor_date TEXT NOT NULL CHECK (anchor_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    active_from TEXT NOT NULL CHECK (active_from GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    end_date TEXT CHECK (end_date IS NULL OR end_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    auto_post INTEGER NOT NULL DEFAULT 0 CHECK (auto_post IN (0, 1)),
    status TEXT NOT NULL DEFAULT 'ACTIVE' CHECK (status IN ('ACTIVE', 'PAUSED', 'ENDED')),
    note TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (book_id, id),
    FOREIGN KEY (book_id, category_id) REFERENCES accounts (book_id, id),
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id)
) STRICT;

CREATE INDEX recurring_items_by_book ON recurring_items (book_id, status);

-- Bir gerçekleşme hakkında bilinenler; satırı olmayan vade beklemededir.
-- Bir gerçekleşme yalnızca bir kez kayda dönüşür, bir kayıt da en çok bir gerçekleşmeyi karşılar.
CREATE TABLE recurring_occurrences (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL,
    recurring_id INTEGER NOT NULL,
    due_date TEXT NOT NULL CHECK (due_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    entry_id INTEGER,
    skipped INTEGER NOT NULL DEFAULT 0 CHECK (skipped IN (0, 1)),
    amount INTEGER CHECK (amount IS NULL OR amount > 0),
    UNIQUE (recurring_id, due_date),
    FOREIGN KEY (book_id, recurring_id) REFERENCES recurring_items (book_id, id),
    FOREIGN KEY (book_id, entry_id) REFERENCES entries (book_id, id),
    CHECK (entry_id IS NULL OR skipped = 0)
) STRICT;

CREATE UNIQUE INDEX recurring_occurrences_by_entry ON recurring_occurrences (entry_id) WHERE entry_id IS NOT NULL;

-- Aylık harcama sınırı; kategorisi boş olan genel sınırdır. Harcama saklanmaz, gider kayıtlarından hesaplanır.
CREATE TABLE budgets (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    category_id INTEGER,
    amount INTEGER NOT NULL CHECK (amount > 0),
    FOREIGN KEY (book_id, category_id) REFERENCES accounts (book_id, id)
) STRICT;

CREATE UNIQUE INDEX budgets_one_per_category ON budgets (book_id, COALESCE(category_id, 0));

-- Kartın eski hesap kesim ve son ödeme günleri: valid_until dahil kesilen ekstreler eski günleri korur,
-- böylece kapanmış bir ekstre hiç değişmez.
CREATE TABLE card_cycles (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL,
    account_id INTEGER NOT NULL,
    valid_until TEXT NOT NULL CHECK (valid_until GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    statement_day INTEGER NOT NULL CHECK (statement_day BETWEEN 1 AND 31),
    due_day INTEGER CHECK (due_day IS NULL OR due_day BETWEEN 1 AND 31),
    UNIQUE (account_id, valid_until),
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id)
) STRICT;
