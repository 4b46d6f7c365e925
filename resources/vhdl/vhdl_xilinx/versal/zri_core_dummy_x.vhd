--------------------------------------------------------------------------------
-- <InstanceName>_core_dummy: stands in for the debug core <InstanceName> in
-- the user's synthesis (netlist flow) until the insertion puts the real core
-- in its place: the core's transceiver interface, kept, driving constants.
-- Generated from versal/zri_core_dummy_x.vhd.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

entity <InstanceName>_core_dummy is
   generic (
      g_CHANNELS        : natural := <LinkWidth>;
      g_TXDIFFCTRL_BITS : natural := <c_TXDIFFCTRL_WIDTH>;
      g_RXDATA_BITS     : natural := <GtRxDataWidth>;
      g_TXDATA_BITS     : natural := <GtDataWidth>
   );
   port (
      gt_reset_out         : out std_logic;
      gt_reset_rx_out      : out std_logic;
      gt_reset_tx_out      : out std_logic;
      gt_rate_sel_out      : out std_logic_vector(3 downto 0);
      gt_txdata_out        : out std_logic_vector(g_CHANNELS * g_TXDATA_BITS - 1 downto 0);
      gt_txdiffctrl_out    : out std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0);
      gt_rxpd_out          : out std_logic_vector(2 * g_CHANNELS - 1 downto 0);
      gt_rxpolarity_out    : out std_logic_vector(g_CHANNELS - 1 downto 0);
      -- Versal GTY only>
      gt_txdiffctrl_in     : in  std_logic_vector(g_CHANNELS * g_TXDIFFCTRL_BITS - 1 downto 0) := (others => '0');
      gt_txdiffctrl_ovrd   : in  std_logic := '0';
      -- Versal GTY only>
      gt_refclk_in         : in  std_logic;
      gt_initclk_in        : in  std_logic;
      gt_txusrclk_in       : in  std_logic;
      gt_txresetdone_in    : in  std_logic;
      gt_rxusrclk_in       : in  std_logic;
      gt_rxresetdone_in    : in  std_logic;
      gt_rxdata_in         : in  std_logic_vector(g_RXDATA_BITS - 1 downto 0)
   );
   attribute keep : string;
   attribute keep of gt_reset_out, gt_reset_rx_out, gt_reset_tx_out, gt_rate_sel_out, gt_txdata_out,
                     gt_txdiffctrl_out, gt_rxpd_out, gt_rxpolarity_out, gt_refclk_in, gt_initclk_in,
                     gt_txusrclk_in, gt_txresetdone_in, gt_rxusrclk_in, gt_rxresetdone_in,
                     gt_rxdata_in : signal is "true";
   -- Versal GTY only>
   attribute keep of gt_txdiffctrl_in, gt_txdiffctrl_ovrd : signal is "true";
   -- Versal GTY only>
end entity <InstanceName>_core_dummy;

architecture rtl of <InstanceName>_core_dummy is
begin

   p_tx : process (gt_txusrclk_in)
   begin
      if rising_edge(gt_txusrclk_in) then
         gt_txdata_out <= (others => '0');
      end if;
   end process;

   p_rx : process (gt_rxusrclk_in)
   begin
      if rising_edge(gt_rxusrclk_in) then
         gt_rxpd_out <= (others => '1');
      end if;
   end process;

   p_init : process (gt_initclk_in)
   begin
      if rising_edge(gt_initclk_in) then
         gt_reset_out      <= '0';
         gt_reset_rx_out   <= '0';
         gt_reset_tx_out   <= '0';
         gt_rate_sel_out   <= (others => '0');
         gt_rxpolarity_out <= (others => '0');
         gt_txdiffctrl_out <= (others => '0');
      end if;
   end process;

end architecture rtl;
