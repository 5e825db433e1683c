-- Şema sürümü 8 (Aşama 9): döviz kayıtlarının iadeleri

-- Döviz hesabına yazılmış gelir iade edilince döviz hesaptan ağırlıklı ortalama maliyetle çıkar,
-- iade edilen gelir ise iade edilen kaydın kuruyla değerlenir; fark ayrı satırda gerçekleşen kur kârı ya da zararıdır.
INSERT INTO entry_kind_rules (kind, subtype) VALUES
    ('REFUND', 'REALIZED_GAIN'),
    ('REFUND', 'REALIZED_LOSS');
