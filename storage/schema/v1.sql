-- Orvanta veritabanı şeması, sürüm 1: birimler, defterler, hesaplar, yevmiye ve onu koruyan tetikleyiciler

-- Hesapların parasını ya da malını tuttuğu birimler.
CREATE TABLE currencies (
    code TEXT NOT NULL PRIMARY KEY CHECK (length(code) BETWEEN 2 AND 16),
    name TEXT NOT NULL,
    symbol TEXT NOT NULL,
    minor_digits INTEGER NOT NULL CHECK (minor_digits BETWEEN 0 AND 6),
    kind TEXT NOT NULL CHECK (kind IN ('FIAT', 'METAL', 'CUSTOM')),
    is_system INTEGER NOT NULL DEFAULT 0 CHECK (is_system IN (0, 1))
) STRICT;

INSERT INTO currencies (code, name, symbol, minor_digits, kind, is_system) VALUES
    ('TRY', 'Türk lirası', '₺', 2, 'FIAT', 1),
    ('USD', 'ABD doları', '$', 2, 'FIAT', 1),
    ('EUR', 'Euro', '€', 2, 'FIAT', 1),
    ('GBP', 'İngiliz sterlini', '£', 2, 'FIAT', 1),
    ('XAU-GRAM', 'Gram altın', 'g', 3, 'METAL', 1),
    ('XAU-CEYREK', 'Çeyrek altın', 'adet', 0, 'METAL', 1),
    ('XAU-YARIM', 'Yarım altın', 'adet', 0, 'METAL', 1),
    ('XAU-TAM', 'Tam altın', 'adet', 0, 'METAL', 1),
    ('XAU-CUMHURIYET', 'Cumhuriyet altını', 'adet', 0, 'METAL', 1),
    ('XAG-GRAM', 'Gram gümüş', 'g', 3, 'METAL', 1);

-- Defterler; her tutar defterin ana para biriminin küçük birimindedir.
CREATE TABLE books (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE CHECK (length(trim(name)) > 0),
    base_currency TEXT NOT NULL REFERENCES currencies (code),
    profiles TEXT NOT NULL DEFAULT '[]',
    mode TEXT NOT NULL DEFAULT 'SIMPLE' CHECK (mode IN ('SIMPLE', 'ADVANCED')),
    lock_date TEXT CHECK (lock_date IS NULL OR lock_date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    vat_enabled INTEGER NOT NULL DEFAULT 0 CHECK (vat_enabled IN (0, 1)),
    is_sample INTEGER NOT NULL DEFAULT 0 CHECK (is_sample IN (0, 1)),
    archived_at TEXT,
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL
) STRICT;

-- Uygulama ayarları.
CREATE TABLE settings (
    key TEXT NOT NULL PRIMARY KEY,
    value TEXT NOT NULL
) STRICT;

-- Bir deftere ait ayarlar.
CREATE TABLE book_settings (
    book_id INTEGER NOT NULL REFERENCES books (id),
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY (book_id, key)
) STRICT;

-- Hesaplar; gelir ve gider kategorileri de birer hesaptır.
CREATE TABLE accounts (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    parent_id INTEGER,
    type TEXT NOT NULL,
    subtype TEXT NOT NULL,
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    currency TEXT NOT NULL REFERENCES currencies (code),
    is_system INTEGER NOT NULL DEFAULT 0 CHECK (is_system IN (0, 1)),
    sort_order INTEGER NOT NULL DEFAULT 0,
    archived_at TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (book_id, id),
    FOREIGN KEY (book_id, parent_id) REFERENCES accounts (book_id, id),
    CHECK (
        (type = 'ASSET' AND subtype IN ('CASH', 'BANK', 'HOLDING', 'RECEIVABLE', 'INVENTORY', 'FIXED_ASSET', 'VAT_INPUT'))
        OR (type = 'LIABILITY' AND subtype IN ('CREDIT_CARD', 'LOAN', 'PAYABLE', 'VAT_OUTPUT'))
        OR (type = 'EQUITY' AND subtype IN ('OPENING', 'INTERBOOK', 'ADJUSTMENT'))
        OR (type = 'INCOME' AND subtype IN ('INCOME_CATEGORY', 'REALIZED_GAIN'))
        OR (type = 'EXPENSE' AND subtype IN ('EXPENSE_CATEGORY', 'INTEREST', 'LOAN_FEES', 'TRANSFER_FEE', 'COGS', 'REALIZED_LOSS', 'BAD_DEBT'))
    )
) STRICT;

-- Aynı türden iki hesap aynı üst hesabın altında aynı adı taşıyamaz.
CREATE UNIQUE INDEX accounts_unique_name ON accounts (book_id, type, COALESCE(parent_id, 0), name);
CREATE INDEX accounts_by_book_type ON accounts (book_id, type, subtype);

-- Kişiler ve firmalar.
CREATE TABLE parties (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    kind TEXT NOT NULL DEFAULT 'PERSON' CHECK (kind IN ('PERSON', 'COMPANY')),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    phone TEXT,
    email TEXT,
    tax_no TEXT,
    address TEXT,
    note TEXT,
    search_text TEXT NOT NULL DEFAULT '',
    archived_at TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (book_id, id)
) STRICT;

CREATE INDEX parties_by_book ON parties (book_id, name);

-- Projeler, tarlalar, sezonlar, sürüler, işler ve satış kanalları.
CREATE TABLE activities (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    parent_id INTEGER,
    kind TEXT NOT NULL CHECK (kind IN ('PROJECT', 'FIELD', 'SEASON', 'HERD', 'JOB', 'CHANNEL', 'OTHER')),
    name TEXT NOT NULL CHECK (length(trim(name)) > 0),
    start_date TEXT,
    end_date TEXT,
    measure_micro INTEGER CHECK (measure_micro IS NULL OR measure_micro > 0),
    measure_unit TEXT,
    archived_at TEXT,
    created_at TEXT NOT NULL,
    UNIQUE (book_id, id),
    FOREIGN KEY (book_id, parent_id) REFERENCES activities (book_id, id)
) STRICT;

CREATE INDEX activities_by_book ON activities (book_id, kind);

-- KDV oranları, milyonda bir cinsinden.
CREATE TABLE tax_rates (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    name TEXT NOT NULL,
    rate_micro INTEGER NOT NULL CHECK (rate_micro >= 0),
    is_default INTEGER NOT NULL DEFAULT 0 CHECK (is_default IN (0, 1)),
    archived_at TEXT,
    UNIQUE (book_id, id),
    UNIQUE (book_id, name)
) STRICT;

-- Elle girilen döviz kurları ve maden fiyatları: birim ve gün başına bir fiyat.
CREATE TABLE unit_prices (
    book_id INTEGER NOT NULL REFERENCES books (id),
    unit_code TEXT NOT NULL REFERENCES currencies (code),
    date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    price_micro INTEGER NOT NULL CHECK (price_micro > 0),
    note TEXT,
    PRIMARY KEY (book_id, unit_code, date)
) STRICT, WITHOUT ROWID;

-- Hangi kayıt türünün satırı hangi alt türden hesaba dokunabilir.
CREATE TABLE entry_kind_rules (
    kind TEXT NOT NULL,
    subtype TEXT NOT NULL,
    PRIMARY KEY (kind, subtype)
) STRICT, WITHOUT ROWID;

INSERT INTO entry_kind_rules (kind, subtype) VALUES
    ('OPENING', 'CASH'), ('OPENING', 'BANK'), ('OPENING', 'HOLDING'), ('OPENING', 'RECEIVABLE'),
    ('OPENING', 'INVENTORY'), ('OPENING', 'FIXED_ASSET'), ('OPENING', 'VAT_INPUT'), ('OPENING', 'CREDIT_CARD'),
    ('OPENING', 'LOAN'), ('OPENING', 'PAYABLE'), ('OPENING', 'VAT_OUTPUT'), ('OPENING', 'OPENING'),
    ('INCOME', 'CASH'), ('INCOME', 'BANK'), ('INCOME', 'RECEIVABLE'), ('INCOME', 'VAT_OUTPUT'),
    ('INCOME', 'INCOME_CATEGORY'),
    ('EXPENSE', 'CASH'), ('EXPENSE', 'BANK'), ('EXPENSE', 'VAT_INPUT'), ('EXPENSE', 'CREDIT_CARD'),
    ('EXPENSE', 'PAYABLE'), ('EXPENSE', 'EXPENSE_CATEGORY'),
    ('ASSET_PURCHASE', 'CASH'), ('ASSET_PURCHASE', 'BANK'), ('ASSET_PURCHASE', 'INVENTORY'),
    ('ASSET_PURCHASE', 'FIXED_ASSET'), ('ASSET_PURCHASE', 'VAT_INPUT'), ('ASSET_PURCHASE', 'CREDIT_CARD'),
    ('ASSET_PURCHASE', 'PAYABLE'),
    ('TRANSFER', 'CASH'), ('TRANSFER', 'BANK'), ('TRANSFER', 'TRANSFER_FEE'),
    ('CARD_PAYMENT', 'CASH'), ('CARD_PAYMENT', 'BANK'), ('CARD_PAYMENT', 'CREDIT_CARD'),
    ('RECEIVABLE_NEW', 'CASH'), ('RECEIVABLE_NEW', 'BANK'), ('RECEIVABLE_NEW', 'RECEIVABLE'),
    ('COLLECTION', 'CASH'), ('COLLECTION', 'BANK'), ('COLLECTION', 'RECEIVABLE'),
    ('PAYABLE_NEW', 'CASH'), ('PAYABLE_NEW', 'BANK'), ('PAYABLE_NEW', 'PAYABLE'),
    ('PAYMENT', 'CASH'), ('PAYMENT', 'BANK'), ('PAYMENT', 'PAYABLE'),
    ('LOAN_DRAWDOWN', 'CASH'), ('LOAN_DRAWDOWN', 'BANK'), ('LOAN_DRAWDOWN', 'LOAN'), ('LOAN_DRAWDOWN', 'LOAN_FEES'),
    ('LOAN_INSTALLMENT', 'CASH'), ('LOAN_INSTALLMENT', 'BANK'), ('LOAN_INSTALLMENT', 'LOAN'),
    ('LOAN_INSTALLMENT', 'INTEREST'), ('LOAN_INSTALLMENT', 'LOAN_FEES'),
    ('REFUND', 'CASH'), ('REFUND', 'BANK'), ('REFUND', 'RECEIVABLE'), ('REFUND', 'INVENTORY'),
    ('REFUND', 'FIXED_ASSET'), ('REFUND', 'VAT_INPUT'), ('REFUND', 'CREDIT_CARD'), ('REFUND', 'PAYABLE'),
    ('REFUND', 'VAT_OUTPUT'), ('REFUND', 'INCOME_CATEGORY'), ('REFUND', 'EXPENSE_CATEGORY'),
    ('INTERBOOK', 'CASH'), ('INTERBOOK', 'BANK'), ('INTERBOOK', 'INTERBOOK'),
    ('COGS', 'INVENTORY'), ('COGS', 'COGS'),
    ('EXCHANGE', 'CASH'), ('EXCHANGE', 'BANK'), ('EXCHANGE', 'HOLDING'), ('EXCHANGE', 'REALIZED_GAIN'),
    ('EXCHANGE', 'REALIZED_LOSS'),
    ('WRITE_OFF', 'RECEIVABLE'), ('WRITE_OFF', 'BAD_DEBT'),
    ('ADJUSTMENT', 'CASH'), ('ADJUSTMENT', 'BANK'), ('ADJUSTMENT', 'HOLDING'), ('ADJUSTMENT', 'RECEIVABLE'),
    ('ADJUSTMENT', 'INVENTORY'), ('ADJUSTMENT', 'FIXED_ASSET'), ('ADJUSTMENT', 'VAT_INPUT'),
    ('ADJUSTMENT', 'CREDIT_CARD'), ('ADJUSTMENT', 'LOAN'), ('ADJUSTMENT', 'PAYABLE'), ('ADJUSTMENT', 'VAT_OUTPUT'),
    ('ADJUSTMENT', 'OPENING'), ('ADJUSTMENT', 'INTERBOOK'), ('ADJUSTMENT', 'ADJUSTMENT'),
    ('ADJUSTMENT', 'INCOME_CATEGORY'), ('ADJUSTMENT', 'REALIZED_GAIN'), ('ADJUSTMENT', 'EXPENSE_CATEGORY'),
    ('ADJUSTMENT', 'INTEREST'), ('ADJUSTMENT', 'LOAN_FEES'), ('ADJUSTMENT', 'TRANSFER_FEE'), ('ADJUSTMENT', 'COGS'),
    ('ADJUSTMENT', 'REALIZED_LOSS'), ('ADJUSTMENT', 'BAD_DEBT');

-- Yevmiye kayıtlarının başlıkları.
CREATE TABLE entries (
    id INTEGER PRIMARY KEY,
    book_id INTEGER NOT NULL REFERENCES books (id),
    date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
    kind TEXT NOT NULL,
    status TEXT NOT NULL CHECK (status IN ('DRAFT', 'POSTED', 'VOID')),
    description TEXT,
    party_id INTEGER,
    related_entry_id INTEGER,
    document_no TEXT,
    idempotency_key TEXT,
    revision INTEGER NOT NULL DEFAULT 1 CHECK (revision >= 1),
    search_text TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    updated_at TEXT NOT NULL,
    voided_at TEXT,
    void_reason TEXT,
    UNIQUE (book_id, id),
    FOREIGN KEY (book_id, party_id) REFERENCES parties (book_id, id),
    FOREIGN KEY (book_id, related_entry_id) REFERENCES entries (book_id, id),
    CHECK ((status = 'VOID') = (voided_at IS NOT NULL))
) STRICT;

-- Aynı istek iki kez gelse de kayıt bir kez yazılır.
CREATE UNIQUE INDEX entries_idempotency ON entries (book_id, idempotency_key) WHERE idempotency_key IS NOT NULL;
CREATE INDEX entries_by_date ON entries (book_id, status, date DESC, id DESC);
CREATE INDEX entries_by_party ON entries (book_id, party_id, date) WHERE party_id IS NOT NULL;
CREATE INDEX entries_by_related ON entries (related_entry_id) WHERE related_entry_id IS NOT NULL;

-- Kayıt satırları; bir kaydın satırlarının tutarları toplamı sıfırdır.
-- entry_date ve posted kaydın tarihini ve durumunu satıra yansıtır, bakiyeler yalnız dizinden okunur.
CREATE TABLE entry_lines (
    id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL,
    book_id INTEGER NOT NULL,
    line_no INTEGER NOT NULL,
    entry_date TEXT NOT NULL,
    posted INTEGER NOT NULL DEFAULT 0 CHECK (posted IN (0, 1)),
    account_id INTEGER NOT NULL,
    amount INTEGER NOT NULL CHECK (amount <> 0),
    currency TEXT NOT NULL,
    foreign_amount INTEGER,
    rate_micro INTEGER CHECK (rate_micro IS NULL OR rate_micro > 0),
    party_id INTEGER,
    activity_id INTEGER,
    quantity_micro INTEGER,
    tax_rate_micro INTEGER CHECK (tax_rate_micro IS NULL OR tax_rate_micro >= 0),
    tax_amount INTEGER,
    tax_treatment TEXT CHECK (tax_treatment IS NULL OR tax_treatment IN ('OUTPUT', 'DEDUCTIBLE', 'NON_DEDUCTIBLE')),
    memo TEXT,
    UNIQUE (entry_id, line_no),
    FOREIGN KEY (book_id, entry_id) REFERENCES entries (book_id, id),
    FOREIGN KEY (book_id, account_id) REFERENCES accounts (book_id, id),
    FOREIGN KEY (book_id, party_id) REFERENCES parties (book_id, id),
    FOREIGN KEY (book_id, activity_id) REFERENCES activities (book_id, id),
    CHECK ((foreign_amount IS NULL) = (rate_micro IS NULL)),
    CHECK ((tax_rate_micro IS NULL) = (tax_amount IS NULL)),
    CHECK ((tax_rate_micro IS NULL) = (tax_treatment IS NULL))
) STRICT;

-- Bakiyeler, dönem raporları, kişi ve faaliyet toplamları tablonun kendisine dokunmadan bu dizinlerden okunur.
CREATE INDEX lines_ledger ON entry_lines (book_id, posted, account_id, entry_date, amount, foreign_amount);
CREATE INDEX lines_by_date ON entry_lines (book_id, posted, entry_date, account_id, amount);
CREATE INDEX lines_by_party ON entry_lines (book_id, posted, party_id, account_id, amount) WHERE party_id IS NOT NULL;
CREATE INDEX lines_by_activity ON entry_lines (book_id, posted, activity_id, account_id, amount) WHERE activity_id IS NOT NULL;

-- Kaydedilmiş bir kaydın düzeltilmeden önceki hâli; yalnızca eklenir.
CREATE TABLE entry_revisions (
    entry_id INTEGER NOT NULL REFERENCES entries (id),
    revision INTEGER NOT NULL,
    snapshot_json TEXT NOT NULL,
    reason TEXT,
    created_at TEXT NOT NULL,
    PRIMARY KEY (entry_id, revision)
) STRICT, WITHOUT ROWID;

-- Defterler arası aktarımın iki yarısını bağlayan tek yer.
CREATE TABLE interbook_transfers (
    id INTEGER PRIMARY KEY,
    out_entry_id INTEGER NOT NULL UNIQUE REFERENCES entries (id),
    in_entry_id INTEGER NOT NULL UNIQUE REFERENCES entries (id),
    created_at TEXT NOT NULL,
    CHECK (out_entry_id <> in_entry_id)
) STRICT;

-- Değişiklik geçmişi; yalnızca eklenir.
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY,
    book_id INTEGER REFERENCES books (id),
    at TEXT NOT NULL,
    entity TEXT NOT NULL,
    entity_id INTEGER,
    action TEXT NOT NULL,
    before_json TEXT,
    after_json TEXT,
    reason TEXT
) STRICT;

CREATE INDEX audit_by_entity ON audit_log (book_id, entity, entity_id, id);

-- Tetikleyiciler: kuralları uygulama da denetler; bunlar hatalı kodu, elle düzenlemeyi ve bozuk içe aktarmayı durdurur.
-- Defterin kilit tarihi yoksa boş metin kullanılır; böylece hiçbir tarih kilitli dönemde kalmaz.

-- Kayıt taslak olarak doğar.
CREATE TRIGGER entries_start_as_draft
BEFORE INSERT ON entries
WHEN NEW.status <> 'DRAFT'
BEGIN
    SELECT RAISE(ABORT, 'entry_must_start_as_draft');
END;

-- Kilitli döneme kayıt eklenmez, oradaki kayıt değiştirilmez ya da silinmez.
CREATE TRIGGER entries_lock_insert
BEFORE INSERT ON entries
WHEN NEW.date <= COALESCE((SELECT lock_date FROM books WHERE id = NEW.book_id), '')
BEGIN
    SELECT RAISE(ABORT, 'period_locked');
END;

CREATE TRIGGER entries_lock_update
BEFORE UPDATE ON entries
WHEN OLD.date <= COALESCE((SELECT lock_date FROM books WHERE id = OLD.book_id), '')
  OR NEW.date <= COALESCE((SELECT lock_date FROM books WHERE id = NEW.book_id), '')
BEGIN
    SELECT RAISE(ABORT, 'period_locked');
END;

CREATE TRIGGER entries_lock_delete
BEFORE DELETE ON entries
WHEN OLD.date <= COALESCE((SELECT lock_date FROM books WHERE id = OLD.book_id), '')
BEGIN
    SELECT RAISE(ABORT, 'period_locked');
END;

-- Kaydedilmiş ya da iptal edilmiş kayıt silinmez; düzeltilir ya da iptal edilir.
CREATE TRIGGER entries_no_delete
BEFORE DELETE ON entries
WHEN OLD.status <> 'DRAFT'
BEGIN
    SELECT RAISE(ABORT, 'entry_cannot_be_deleted');
END;

CREATE TRIGGER entries_book_is_fixed
BEFORE UPDATE OF book_id ON entries
WHEN NEW.book_id <> OLD.book_id
BEGIN
    SELECT RAISE(ABORT, 'entry_book_is_fixed');
END;

-- Yalnızca dört geçiş vardır: taslak → kayıtlı, kayıtlı → taslak, kayıtlı → iptal, iptal → kayıtlı.
CREATE TRIGGER entries_status_transition
BEFORE UPDATE OF status ON entries
WHEN NEW.status IS NOT OLD.status
 AND NOT ((OLD.status = 'DRAFT' AND NEW.status = 'POSTED')
       OR (OLD.status = 'POSTED' AND NEW.status = 'DRAFT')
       OR (OLD.status = 'POSTED' AND NEW.status = 'VOID')
       OR (OLD.status = 'VOID' AND NEW.status = 'POSTED'))
BEGIN
    SELECT RAISE(ABORT, 'invalid_status_transition');
END;

-- Kayıt ancak en az iki satırla ve satırları dengedeyken kaydedilir.
CREATE TRIGGER entries_post_balanced
BEFORE UPDATE OF status ON entries
WHEN NEW.status = 'POSTED' AND OLD.status <> 'POSTED'
BEGIN
    SELECT RAISE(ABORT, 'entry_too_few_lines')
     WHERE (SELECT COUNT(*) FROM entry_lines WHERE entry_id = NEW.id) < 2;
    SELECT RAISE(ABORT, 'entry_unbalanced')
     WHERE (SELECT COALESCE(SUM(amount), 0) FROM entry_lines WHERE entry_id = NEW.id) <> 0;
END;

-- Düzeltmeye açılan kaydın o anki hâli önce saklanmış olmalıdır.
CREATE TRIGGER entries_reopen_needs_snapshot
BEFORE UPDATE OF status ON entries
WHEN OLD.status = 'POSTED' AND NEW.status = 'DRAFT'
 AND NOT EXISTS (SELECT 1 FROM entry_revisions WHERE entry_id = OLD.id AND revision = OLD.revision)
BEGIN
    SELECT RAISE(ABORT, 'revision_snapshot_missing');
END;

-- Taslak olmayan kaydın içeriği değişmez.
CREATE TRIGGER entries_frozen_fields
BEFORE UPDATE ON entries
WHEN OLD.status <> 'DRAFT'
 AND (NEW.date IS NOT OLD.date
   OR NEW.kind IS NOT OLD.kind
   OR NEW.description IS NOT OLD.description
   OR NEW.party_id IS NOT OLD.party_id
   OR NEW.related_entry_id IS NOT OLD.related_entry_id
   OR NEW.document_no IS NOT OLD.document_no
   OR NEW.revision IS NOT OLD.revision)
BEGIN
    SELECT RAISE(ABORT, 'entry_frozen');
END;

-- Satırlar yalnızca kayıt taslakken yazılır.
CREATE TRIGGER lines_insert_only_in_draft
BEFORE INSERT ON entry_lines
WHEN (SELECT status FROM entries WHERE id = NEW.entry_id) IS NOT 'DRAFT'
BEGIN
    SELECT RAISE(ABORT, 'entry_frozen');
END;

CREATE TRIGGER lines_update_only_in_draft
BEFORE UPDATE OF entry_id, book_id, line_no, account_id, amount, currency, foreign_amount, rate_micro,
    party_id, activity_id, quantity_micro, tax_rate_micro, tax_amount, tax_treatment, memo ON entry_lines
WHEN (SELECT status FROM entries WHERE id = OLD.entry_id) IS NOT 'DRAFT'
  OR (SELECT status FROM entries WHERE id = NEW.entry_id) IS NOT 'DRAFT'
BEGIN
    SELECT RAISE(ABORT, 'entry_frozen');
END;

-- Satırdaki yansıma sütunları kayıttan farklı olamaz.
CREATE TRIGGER lines_mirror_on_insert
BEFORE INSERT ON entry_lines
WHEN NEW.posted <> 0
  OR NEW.entry_date IS NOT (SELECT date FROM entries WHERE id = NEW.entry_id)
BEGIN
    SELECT RAISE(ABORT, 'line_mirror_mismatch');
END;

CREATE TRIGGER lines_mirror_on_update
BEFORE UPDATE OF entry_date, posted ON entry_lines
WHEN NEW.posted IS NOT ((SELECT status FROM entries WHERE id = NEW.entry_id) = 'POSTED')
  OR NEW.entry_date IS NOT (SELECT date FROM entries WHERE id = NEW.entry_id)
BEGIN
    SELECT RAISE(ABORT, 'line_mirror_mismatch');
END;

-- Kaydın durumu ve tarihi değişince satırlardaki yansıması da değişir.
CREATE TRIGGER entries_mirror_status
AFTER UPDATE OF status ON entries
WHEN NEW.status <> OLD.status
BEGIN
    UPDATE entry_lines SET posted = (NEW.status = 'POSTED') WHERE entry_id = NEW.id;
END;

CREATE TRIGGER entries_mirror_date
AFTER UPDATE OF date ON entries
WHEN NEW.date <> OLD.date
BEGIN
    UPDATE entry_lines SET entry_date = NEW.date WHERE entry_id = NEW.id;
END;

CREATE TRIGGER lines_delete_only_in_draft
BEFORE DELETE ON entry_lines
WHEN (SELECT status FROM entries WHERE id = OLD.entry_id) IS NOT 'DRAFT'
BEGIN
    SELECT RAISE(ABORT, 'entry_frozen');
END;

-- Satır hesabın biriminde olur; ana para biriminde değilse döviz tutarı taşır;
-- hesabın alt türüne kaydın türü izin vermelidir.
CREATE TRIGGER lines_check_account
BEFORE INSERT ON entry_lines
BEGIN
    SELECT RAISE(ABORT, 'entry_currency_violation')
     WHERE NEW.currency IS NOT (SELECT currency FROM accounts WHERE id = NEW.account_id);
    SELECT RAISE(ABORT, 'entry_currency_violation')
     WHERE (NEW.currency = (SELECT base_currency FROM books WHERE id = NEW.book_id))
           IS NOT (NEW.foreign_amount IS NULL);
    SELECT RAISE(ABORT, 'entry_kind_violation')
     WHERE NOT EXISTS (
         SELECT 1 FROM entry_kind_rules
          WHERE kind = (SELECT kind FROM entries WHERE id = NEW.entry_id)
            AND subtype = (SELECT subtype FROM accounts WHERE id = NEW.account_id));
END;

CREATE TRIGGER lines_no_archived_account
BEFORE INSERT ON entry_lines
WHEN (SELECT archived_at FROM accounts WHERE id = NEW.account_id) IS NOT NULL
BEGIN
    SELECT RAISE(ABORT, 'account_archived');
END;

-- Satırı olan hesabın türü, alt türü, birimi ve defteri değişmez; ad değişebilir.
CREATE TRIGGER accounts_identity_is_fixed
BEFORE UPDATE OF type, subtype, currency, book_id ON accounts
WHEN (NEW.type IS NOT OLD.type
   OR NEW.subtype IS NOT OLD.subtype
   OR NEW.currency IS NOT OLD.currency
   OR NEW.book_id IS NOT OLD.book_id)
 AND EXISTS (SELECT 1 FROM entry_lines WHERE account_id = OLD.id)
BEGIN
    SELECT RAISE(ABORT, 'account_in_use');
END;

CREATE TRIGGER accounts_system_not_deleted
BEFORE DELETE ON accounts
WHEN OLD.is_system = 1
BEGIN
    SELECT RAISE(ABORT, 'system_account');
END;

-- Defterler arası aktarım iki ayrı defterin INTERBOOK kayıtlarını bağlar; örnek defter gerçek defterle para alışverişi yapmaz.
CREATE TRIGGER interbook_valid_pair
BEFORE INSERT ON interbook_transfers
BEGIN
    SELECT RAISE(ABORT, 'interbook_invalid_pair')
     WHERE (SELECT kind FROM entries WHERE id = NEW.out_entry_id) IS NOT 'INTERBOOK'
        OR (SELECT kind FROM entries WHERE id = NEW.in_entry_id) IS NOT 'INTERBOOK'
        OR (SELECT book_id FROM entries WHERE id = NEW.out_entry_id)
           IS (SELECT book_id FROM entries WHERE id = NEW.in_entry_id);
    SELECT RAISE(ABORT, 'sample_book_isolated')
     WHERE EXISTS (
         SELECT 1 FROM entries e JOIN books b ON b.id = e.book_id
          WHERE e.id IN (NEW.out_entry_id, NEW.in_entry_id) AND b.is_sample = 1);
END;

-- Geçmiş kayıtları yalnızca eklenir.
CREATE TRIGGER interbook_no_update
BEFORE UPDATE ON interbook_transfers
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

CREATE TRIGGER audit_no_update
BEFORE UPDATE ON audit_log
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

CREATE TRIGGER audit_no_delete
BEFORE DELETE ON audit_log
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

CREATE TRIGGER revisions_no_update
BEFORE UPDATE ON entry_revisions
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

CREATE TRIGGER revisions_no_delete
BEFORE DELETE ON entry_revisions
BEGIN
    SELECT RAISE(ABORT, 'history_is_append_only');
END;

-- Kaydın her durum değişikliği denetim günlüğüne yazılır.
CREATE TRIGGER entries_audit_status
AFTER UPDATE OF status ON entries
WHEN NEW.status <> OLD.status
BEGIN
    INSERT INTO audit_log (book_id, at, entity, entity_id, action, before_json, after_json, reason)
    VALUES (
        NEW.book_id,
        strftime('%Y-%m-%dT%H:%M:%SZ', 'now'),
        'entry',
        NEW.id,
        CASE
            WHEN OLD.status = 'DRAFT' AND NEW.status = 'POSTED' AND NEW.revision = 1 THEN 'CREATE'
            WHEN OLD.status = 'DRAFT' AND NEW.status = 'POSTED' THEN 'UPDATE'
            WHEN OLD.status = 'POSTED' AND NEW.status = 'DRAFT' THEN 'REOPEN'
            WHEN OLD.status = 'POSTED' AND NEW.status = 'VOID' THEN 'VOID'
            ELSE 'RESTORE'
        END,
        json_object('status', OLD.status, 'revision', OLD.revision),
        json_object('status', NEW.status, 'revision', NEW.revision),
        NEW.void_reason);
END;

-- Dönem kilidinin her değişikliği denetim günlüğüne yazılır.
CREATE TRIGGER books_audit_lock
AFTER UPDATE OF lock_date ON books
WHEN NEW.lock_date IS NOT OLD.lock_date
BEGIN
    INSERT INTO audit_log (book_id, at, entity, entity_id, action, before_json, after_json)
    VALUES (
        NEW.id,
        strftime('%Y-%m-%dT%H:%M:%SZ', 'now'),
        'book',
        NEW.id,
        CASE
            WHEN NEW.lock_date IS NULL THEN 'UNLOCK'
            WHEN OLD.lock_date IS NOT NULL AND NEW.lock_date < OLD.lock_date THEN 'UNLOCK'
            ELSE 'LOCK'
        END,
        json_object('lock_date', OLD.lock_date),
        json_object('lock_date', NEW.lock_date));
END;
