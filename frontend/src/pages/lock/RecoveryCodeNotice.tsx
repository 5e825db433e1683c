// Shows a new recovery code exactly once; the user must confirm having noted it before going on.
import { useId, useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { Notice } from "../../components/Notice";

export function RecoveryCodeNotice({ code, onDone }: { code: string; onDone: () => void }) {
  const { t } = useTranslation();
  const [noted, setNoted] = useState(false);
  const checkId = useId();
  return (
    <div className="flex flex-col gap-4">
      <Notice tone="warning" title={t("security.codeNoticeTitle")}>
        {t("security.codeNoticeText")}
      </Notice>
      {/* On one line wherever it is shown, so that nobody copies half of it: the type shrinks in a narrow box. */}
      <div
        role="group"
        aria-label={t("security.recoveryCode")}
        className="@container rounded-lg border border-border bg-muted px-4 py-5 text-center select-all"
      >
        <span className="tabular font-mono text-[length:min(1.5rem,5.3cqi)] tracking-[0.15em] whitespace-nowrap">{code}</span>
      </div>
      <label htmlFor={checkId} className="flex min-h-11 items-center gap-3">
        <input id={checkId} type="checkbox" className="size-5" checked={noted} onChange={(e) => setNoted(e.target.checked)} />
        {t("security.codeNoted")}
      </label>
      <Button className="min-h-11" disabled={!noted} onClick={onDone}>
        {t("security.continue")}
      </Button>
    </div>
  );
}
