// Said in place of an account choice that has nothing to offer: the form cannot be saved until an account exists.
import type { ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { Button } from "../Button";
import { Notice } from "../Notice";

export function NoAccountNotice({ extra }: { extra?: ReactNode }) {
  const { t } = useTranslation();
  return (
    <Notice
      tone="warning"
      title={t("ledgerFields.noAccountTitle")}
      action={
        <Button asChild variant="outline" className="min-h-11">
          <Link to="/accounts">{t("ledgerFields.noAccountGo")}</Link>
        </Button>
      }
    >
      <p>{t("ledgerFields.noAccountText")}</p>
      {extra && <p>{extra}</p>}
    </Notice>
  );
}
