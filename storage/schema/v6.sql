-- Şema sürümü 6 (Aşama 7): faaliyet ayrıntıları, birikim hedefleri, aylık bütçeler, tekrarlayan kalemlerde kişi ve KDV

-- Faaliyetin geliri, gideri ve açık tahsilatı saklanmaz, kaydedilmiş kayıtlardan hesaplanır.
-- ALTER TABLE ile eklenen sütun yalnızca sütun kısıtı taşıyabildiğinden party_id tek sütunlu bir anahtardır;
-- kişinin aynı deftere ait olduğunu servisler denetler.
ALTER TABLE activities ADD COLUMN note TEXT;
ALTER TABLE activities ADD COLUMN party_id INTEGER REFERENCES parties (id);
ALTER TABLE activities ADD COLUMN ownership TEXT CHECK (ownership IS NULL OR ownership IN ('OWNED', 'RENTED'));
ALTER TABLE activities ADD COLUMN season TEXT;
ALTER TABLE activities ADD COLUMN output_micro INTEGER CHECK (output_micro IS NULL OR output_micro > 0);
ALTER TABLE activities ADD COLUMN output_unit TEXT;
ALTER TABLE activities ADD COLUMN agreed_amount INTEGER CHECK (agreed_amount IS NULL OR agreed_amount > 0);

-- Biriken tutar saklanmaz, hedefin hesabının bakiyesidir; bir hesap yalnızca bir hedefe hizmet eder,
-- yoksa aynı para iki hedefte sayılırdı.
CREATE TABLE savings_goals (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    account_id INTEGER NOT NULL UNIQUE,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    target INTEGER NOT NULL CHECK (target > 0),
    target_date TEXT CHECK (target_date IS NULL OR target_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    created_at TEXT NOT NULL,
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id)
) STRICT;

-- Bir satır, kendi ayından aynı defter ve kategorinin bir sonraki satırına kadar geçerli sınırdır;
-- boş tutar o aydan sonra sınır olmadığını söyler. Sınırı değiştirmek geçmiş ayların bütçesini değiştirmez.
CREATE TABLE budget_months (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    category_id INTEGER,
    month TEXT NOT NULL CHECK (month GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]'),
    amount INTEGER CHECK (amount IS NULL OR amount > 0),
    FOREIGN KEY (book_id, category_id) REFERENCES accounts (book_id, id)
) STRICT;

CREATE UNIQUE INDEX budget_months_one ON budget_months (book_id, COALESCE(category_id, 0), month);

-- Eski sınırlar her aya uygulanıyordu; bu yüzden en baştan beri geçerli sınır olarak taşınır.
INSERT INTO budget_months (book_id, category_id, month, amount)
SELECT book_id, category_id, '2000-01', amount FROM budgets ORDER BY id;

DROP TABLE budgets;

ALTER TABLE recurring_items ADD COLUMN party_id INTEGER REFERENCES parties (id);
ALTER TABLE recurring_items ADD COLUMN vat_rate_micro INTEGER CHECK (vat_rate_micro IS NULL OR vat_rate_micro > 0);
ALTER TABLE recurring_items ADD COLUMN vat_included INTEGER NOT NULL DEFAULT 1 CHECK (vat_included IN (0, 1));
ALTER TABLE recurring_items ADD COLUMN vat_deductible INTEGER NOT NULL DEFAULT 1 CHECK (vat_deductible IN (0, 1));
