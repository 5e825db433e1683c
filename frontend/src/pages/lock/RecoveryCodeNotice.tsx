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
      <div
        role="group"
        aria-label={t("security.recoveryCode")}
        className="tabular rounded-lg border border-border bg-muted px-4 py-5 text-center font-mono text-2xl tracking-[0.2em] select-all"
      >
        {code}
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
