-- Şema sürümü 4 (Aşama 5): kişiler, borç ve alacaklar, krediler, kredi kartı ayrıntıları

ALTER TABLE parties ADD COLUMN company TEXT;
ALTER TABLE parties ADD COLUMN role TEXT CHECK (role IS NULL OR role IN ('CUSTOMER', 'SUPPLIER', 'OTHER'));

-- Borç ya da alacak onu doğuran kayıttır; bu satır yalnızca vadeyi ekler.
-- Tahsilat ve ödemeler o kayda entries.related_entry_id ile bağlanır.
CREATE TABLE debts (
    entry_id INTEGER NOT NULL PRIMARY KEY,
    book_id INTEGER NOT NULL,
    due_date TEXT CHECK (due_date IS NULL OR due_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    FOREIGN KEY (book_id, entry_id) REFERENCES entries (book_id, id)
) STRICT;

CREATE INDEX debts_by_book ON debts (book_id, due_date);

-- Her kredinin LOAN alt türünde kendi borç hesabı vardır.
-- Elle izlenen kredide anapara ve faiz ayrımı yoktur, bu yüzden faiz oranı da yoktur.
CREATE TABLE loans (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    account_id INTEGER NOT NULL,
    open_entry_id INTEGER NOT NULL,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    mode TEXT NOT NULL CHECK (mode IN ('CALCULATED', 'MANUAL')),
    amount INTEGER NOT NULL CHECK (amount > 0),
    rate_micro INTEGER CHECK (rate_micro IS NULL OR rate_micro >= 0),
    tax1_micro INTEGER NOT NULL DEFAULT 0 CHECK (tax1_micro >= 0),
    tax2_micro INTEGER NOT NULL DEFAULT 0 CHECK (tax2_micro >= 0),
    term_count INTEGER NOT NULL CHECK (term_count BETWEEN 1 AND 600),
    first_due TEXT NOT NULL CHECK (first_due GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    created_at TEXT NOT NULL,
    UNIQUE (book_id, id),
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id),
    FOREIGN KEY (book_id, open_entry_id) REFERENCES entries (book_id, id),
    CHECK ((mode = 'CALCULATED') = (rate_micro IS NOT NULL))
) STRICT;

CREATE INDEX loans_by_book ON loans (book_id);

-- Ödeme planının bir satırı: taksit her zaman anapara, faiz ve vergi toplamıdır.
CREATE TABLE loan_installments (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL,
    loan_id INTEGER NOT NULL,
    seq INTEGER NOT NULL CHECK (seq >= 1),
    due_date TEXT NOT NULL CHECK (due_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    principal INTEGER NOT NULL CHECK (principal >= 0),
    interest INTEGER NOT NULL CHECK (interest >= 0),
    tax INTEGER NOT NULL CHECK (tax >= 0),
    UNIQUE (loan_id, seq),
    FOREIGN KEY (book_id, loan_id) REFERENCES loans (book_id, id),
    CHECK (principal + interest + tax > 0)
) STRICT;

-- Kredi ödemesi bir kayıttır; bu satır ödemenin plana nasıl işlendiğini söyler.
-- Taksiti boş olan ödeme krediyi erken kapatmıştır.
CREATE TABLE loan_payments (
    entry_id INTEGER NOT NULL PRIMARY KEY,
    book_id INTEGER NOT NULL,
    loan_id INTEGER NOT NULL,
    installment_id INTEGER REFERENCES loan_installments (id),
    principal INTEGER NOT NULL CHECK (principal >= 0),
    interest INTEGER NOT NULL CHECK (interest >= 0),
    tax INTEGER NOT NULL CHECK (tax >= 0),
    fee INTEGER NOT NULL DEFAULT 0 CHECK (fee >= 0),
    FOREIGN KEY (book_id, entry_id) REFERENCES entries (book_id, id),
    FOREIGN KEY (book_id, loan_id) REFERENCES loans (book_id, id)
) STRICT;

CREATE INDEX loan_payments_by_loan ON loan_payments (loan_id, installment_id);

-- Kredi kartı başına bir satır; üç ayar da isteğe bağlıdır.
CREATE TABLE card_settings (
    account_id INTEGER NOT NULL PRIMARY KEY,
    book_id INTEGER NOT NULL,
    credit_limit INTEGER CHECK (credit_limit IS NULL OR credit_limit > 0),
    statement_day INTEGER CHECK (statement_day IS NULL OR statement_day BETWEEN 1 AND 31),
    due_day INTEGER CHECK (due_day IS NULL OR due_day BETWEEN 1 AND 31),
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id)
) STRICT;

-- Taksitli kart alışverişi alış günü tek seferde yazılır; burada yalnızca taksit sayısı durur.
CREATE TABLE card_installments (
    entry_id INTEGER NOT NULL PRIMARY KEY,
    book_id INTEGER NOT NULL,
    count INTEGER NOT NULL CHECK (count BETWEEN 2 AND 120),
    FOREIGN KEY (book_id, entry_id) REFERENCES entries (book_id, id)
) STRICT;

-- Erken kapatılan kredide banka defterdeki borçtan azını isteyebilir; fark gelir değildir, düzeltme hesabına gider.
INSERT INTO entry_kind_rules (kind, subtype) VALUES ('LOAN_INSTALLMENT', 'ADJUSTMENT');

-- Bir borca bağlı ödemeler hızlı bulunur.
CREATE INDEX entries_by_related_posted ON entries (book_id, related_entry_id, status) WHERE related_entry_id IS NOT NULL;
