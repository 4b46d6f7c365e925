--------------------------------------------------------------------------------
-- zri_sync_reset: a reset that asserts at once and releases in step with the
-- clock, after g_STAGES clocks.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

library work;
use work.zri_pkg.all;

entity zri_sync_reset is
   generic (
      g_STAGES : natural := 3
   );
   port (
      clk       : in  std_logic;
      rst_async : in  std_logic;
      rst_sync  : out std_logic
   );
end entity zri_sync_reset;

architecture rtl of zri_sync_reset is
   signal stages : std_logic_vector(g_STAGES - 1 downto 0) := (others => '1');
   attribute async_reg of stages : signal is "true";
begin

   p_sync : process (clk, rst_async)
   begin
      if rst_async = '1' then
         stages <= (others => '1');
      elsif rising_edge(clk) then
         stages <= stages(g_STAGES - 2 downto 0) & '0';
      end if;
   end process;

   rst_sync <= stages(g_STAGES - 1);

end architecture rtl;
