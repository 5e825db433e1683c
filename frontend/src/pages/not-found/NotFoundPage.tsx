// The page of an address that no route knows.
import { Compass } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { Button } from "../../components/Button";
import { EmptyState } from "../../components/EmptyState";

export function NotFoundPage() {
  const { t } = useTranslation();
  return (
    <EmptyState
      icon={Compass}
      title={t("notFound.title")}
      description={t("notFound.text")}
      action={
        <Button asChild className="min-h-11">
          <Link to="/">{t("notFound.home")}</Link>
        </Button>
      }
    />
  );
}
